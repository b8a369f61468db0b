#include "tools/noise_random.h"

namespace {
// 32 bits are enough: the value is taken from bits 16 to 30 of the state,
// and the low bits of a product depend only on the low bits of its factors.
std::uint32_t next = 1;
}  // namespace

int noise_rand() {
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next / 65536u) % 32768u);
}

std::uint32_t noise_rand_state() { return next; }
