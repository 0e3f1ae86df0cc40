// The random source: a sequence fixed by its seed, seeded from the calendar second.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/random.h"
#include "platform/services.h"

namespace {

std::vector<int> draws(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(nextRandom());
    }
    return values;
}

std::vector<int> drawsAfterSeed(std::uint64_t seed, int count) {
    seedRandomWith(seed);
    return draws(count);
}

TEST(Random, TheSeedFixesTheSequenceAndNeighbouringSeedsDiffer) {
    const std::uint64_t second = 1734500000;
    EXPECT_EQ(drawsAfterSeed(second, 50), drawsAfterSeed(second, 50));
    EXPECT_NE(drawsAfterSeed(second, 50), drawsAfterSeed(second + 1, 50));
    EXPECT_NE(drawsAfterSeed(0, 50), drawsAfterSeed(1, 50));
}

TEST(Random, ValuesCoverZeroTo32767Evenly) {
    seedRandomWith(42);
    constexpr int COUNT = 32768;
    std::vector<int> perEighth(8);
    int everBitSet = 0;
    int everBitClear = 0;
    for (int value : draws(COUNT)) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        ++perEighth[value / 4096];
        everBitSet |= value;
        everBitClear |= ~value & 0x7FFF;
    }
    EXPECT_EQ(everBitSet, 0x7FFF);
    EXPECT_EQ(everBitClear, 0x7FFF);
    // The game reduces values modulo small counts (3, 31): no eighth of the range may be
    // much rarer than the others.
    for (int count : perEighth) {
        EXPECT_NEAR(count, COUNT / 8, COUNT / 8 / 10);
    }
}

TEST(Random, TwoRunsSeededInTheSameSecondDrawTheSameSequence) {
    // Retried when the calendar second turns over between the two seedings.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::time_t before = std::time(nullptr);
        seedRandom();
        std::vector<int> first = draws(20);
        seedRandom();
        std::vector<int> second = draws(20);
        std::time_t after = std::time(nullptr);
        if (before != after) {
            continue;
        }
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, drawsAfterSeed(static_cast<std::uint64_t>(before), 20));
        return;
    }
    FAIL() << "the calendar second kept turning over";
}

} // namespace
