// The random source behind seedRandom and nextRandom.
#pragma once

#include <cstdint>

// Seeds the sequence with `seed`; seedRandom passes the calendar time in whole seconds.
void seedRandomWith(std::uint64_t seed);
