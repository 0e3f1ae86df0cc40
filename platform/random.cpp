#include "platform/random.h"

#include <ctime>

#include "platform/services.h"

namespace {

std::uint64_t state = 0;

} // namespace

void seedRandomWith(std::uint64_t seed) {
    state = seed;
}

void seedRandom() {
    seedRandomWith(static_cast<std::uint64_t>(std::time(nullptr)));
}

// SplitMix64: a counter stepped by the golden ratio and mixed, so neighbouring seeds (the
// seconds of consecutive runs) start unrelated sequences.
int nextRandom() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<int>(z >> 49);
}
