// Fixed-point text of a double, byte for byte what printf's "%lf" prints.
#pragma once

#include <cstddef>

namespace fdmatch {

// Room that format_lf may need: sign, 309 integer digits, point, 6 decimals.
constexpr std::size_t FORMAT_LF_CAPACITY = 330;

// Writes the "%lf" text of `value` into `out` (no terminator) and returns
// its length. `out` must hold FORMAT_LF_CAPACITY characters.
std::size_t format_lf(double value, char* out);

// Writes the "%d" text of `value` into `out` (no terminator); at most 11
// characters.
std::size_t format_int(int value, char* out);

}  // namespace fdmatch
