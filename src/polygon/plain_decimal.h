// Decimal numbers of the plain form [+-]digits[.digits][(e|E)[+-]digits], as
// the polygon files write their coordinates, converted correctly rounded.
#pragma once

#include <cstddef>
#include <string_view>

namespace fdmatch {

// Length of the plain number at the start of `s` (at least one digit before
// or after the point; an exponent needs digits), or 0 when `s` starts with
// anything else. For a plain number, `converted` tells whether `value` now
// holds it rounded to nearest as strtod rounds it; it is false for a number
// that overflows or underflows, which the caller converts otherwise.
std::size_t scan_plain_decimal(std::string_view s, double& value, bool& converted);

}  // namespace fdmatch
