// The pseudo-random generator of the candidate noise: the portable linear
// congruential generator of the C standard's example. Each generator starts
// at seed 1, so every platform draws the same sequence in every run.
#pragma once

#include <cstdint>

namespace fdmatch {

constexpr int NOISE_RAND_MAX = 32767;

class noise_random {
public:
    // The next value, 0 to NOISE_RAND_MAX.
    int noise_rand() {
        // 32 bits are enough: the value is taken from bits 16 to 30 of the
        // state, and the low bits of a product depend only on the low bits
        // of its factors.
        next_ = next_ * 1103515245u + 12345u;
        return static_cast<int>((next_ / 65536u) % 32768u);
    }
    // The generator's state, for tests that count draws.
    std::uint32_t state() const { return next_; }

private:
    std::uint32_t next_ = 1;
};

}  // namespace fdmatch
