// The pseudo-random generator of commands 7 and 19.
//
// A linear congruential generator of our own, one per thread, giving values
// 0..32767. Until it is seeded it runs from seed 1, so a program that never
// randomizes gets the same sequence in every run.
#pragma once

#include <cstdint>

// Seeds the generator of the calling thread (1 restores the default
// sequence).
void mivSeedRandom(uint32_t seed) noexcept;
// The next value, 0..32767.
int32_t mivNextRandom() noexcept;
// The largest value mivNextRandom gives.
inline constexpr int32_t kMivRandomMax = 32767;
