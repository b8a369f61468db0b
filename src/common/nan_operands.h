// Sums and products whose NaN is chosen in the source. When both operands
// of an addition or a multiplication are NaN, the processor passes on one
// of them, and which one follows the compiler's choice of registers: two
// compilers choose differently, and the sign of that NaN is printed. Where
// a NaN reaches the console or the listings, these say which operand's NaN
// is kept, as the listings have always shown it.
#pragma once

#include <cmath>

namespace fdmatch {

// x + y, x itself when x is NaN.
inline double sum_keeping_left_nan(double x, double y) { return std::isnan(x) ? x : x + y; }

// x + y, y itself when y is NaN.
inline double sum_keeping_right_nan(double x, double y) { return std::isnan(y) ? y : x + y; }

// x y, x itself when x is NaN.
inline double product_keeping_left_nan(double x, double y) { return std::isnan(x) ? x : x * y; }

// x y, y itself when y is NaN.
inline double product_keeping_right_nan(double x, double y) { return std::isnan(y) ? y : x * y; }

}  // namespace fdmatch
