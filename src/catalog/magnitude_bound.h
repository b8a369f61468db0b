// The magnitude bound on a pair's Fourier score, computed one way wherever
// it is needed: the brute-force scan and the index must agree to the bit.
#pragma once

#include <algorithm>
#include <cmath>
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

// The scan's short row of a unit magnitude vector u of 2K values: the
// magnitudes of frequencies +-1..SCAN_FREQUENCIES, where smooth outlines
// hold most of their energy, then the norm of the rest rounded up, then a
// mark (1: the map outline is matched). By Cauchy-Schwarz the dot of two
// such rows bounds the dot of the vectors from above: a bound a quarter of
// the bytes of the full row, which the search reads only for the map
// outlines it walks to. A query's mark is 0, so the dot leaves it out.
constexpr std::size_t SCAN_FREQUENCIES = 7;
constexpr std::size_t SCAN_WIDTH = 16;

inline void scan_row_of(const float* u, std::size_t k_count, bool matched, float* row) {
    const std::size_t f = std::min(SCAN_FREQUENCIES, k_count);
    double rest = 0;
    for (std::size_t j = 0; j < SCAN_WIDTH; ++j) row[j] = 0;
    for (std::size_t k = 0; k < k_count; ++k) {
        const double plus = u[k], minus = u[k_count + k];
        if (k < f) {
            row[k] = u[k];
            row[SCAN_FREQUENCIES + k] = u[k_count + k];
        } else {
            rest += plus * plus + minus * minus;
        }
    }
    // Rounded up past the single precision it is kept in.
    row[2 * SCAN_FREQUENCIES] = static_cast<float>(std::sqrt(rest) * (1 + 1e-6));
    row[2 * SCAN_FREQUENCIES + 1] = matched ? 1.0f : 0.0f;
}

// The dot of two scan rows, as magnitude_dot sums it.
inline float scan_dot(const float* a, const float* b) {
    float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < SCAN_WIDTH; k += 8)
        for (int j = 0; j < 8; ++j) s[j] += a[k + j] * b[k + j];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// score >= 1 - cos^2; decreasing in the cosine.
inline double bound_of(double cosine) {
    const double c = std::min(1.0, std::max(0.0, cosine) + BOUND_SLACK);
    return 1.0 - c * c;
}

}  // namespace fdmatch
