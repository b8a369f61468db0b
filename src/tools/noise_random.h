// The pseudo-random generator of the candidate noise: the portable linear
// congruential generator of the C standard's example, seeded with 1 and never
// reseeded, so every platform draws the same sequence in every run.
#pragma once

#include <cstdint>

constexpr int NOISE_RAND_MAX = 32767;

// The next value, 0 to NOISE_RAND_MAX.
int noise_rand();

// The generator's state, for tests that count draws.
std::uint32_t noise_rand_state();
