// The magnitude bound on a pair's Fourier score, computed one way wherever
// it is needed: the brute-force scan and the index must agree to the bit.
#pragma once

#include <algorithm>
#include <cstddef>

namespace fdmatch {

// The bound is summed in single precision; this much slack on the cosine
// keeps it below the true bound whatever the rounding.
constexpr double BOUND_SLACK = 1e-5;

inline float magnitude_dot(const float* a, const float* b, std::size_t n) {
    // Eight running sums, so the loop vectorises without reordering a sum.
    float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j) s[j] += a[k + j] * b[k + j];
    float total = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; k < n; ++k) total += a[k] * b[k];
    return total;
}

// score >= 1 - cos^2; decreasing in the cosine.
inline double bound_of(double cosine) {
    const double c = std::min(1.0, std::max(0.0, cosine) + BOUND_SLACK);
    return 1.0 - c * c;
}

}  // namespace fdmatch
