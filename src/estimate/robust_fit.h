// The robust fit of the similarity transform of one candidate/map pair: the
// harmonic similarity model (map = scale * rotation * candidate at t + phase),
// solved for the global optimum over the phase by fit_harmonics and scored
// free of scale.
//
// Against the classic fit it needs no start: for each phase the best scale
// and rotation are closed form, and the phase that leaves the least
// residual is found on a grid fine enough to hold every peak and polished
// by Newton's method, so outlines of any symmetry, turned by any angle and
// started anywhere, get the transform the model fits best.
#pragma once

#include <complex>

#include "estimate/phase_fit.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

constexpr int ROBUST_DEFAULT_HARMONICS = 32;
constexpr int ROBUST_MAX_HARMONICS = 128;

// Harmonics 1 to `count` of one polygon in complex form. With z = x + iy the
// harmonic n of a contour is P_n e^{int} + Q_n e^{-int}; the model then
// says map = s e^{i theta} e^{+-in delta} candidate, term by term.
struct harmonic_descriptor {
    int count = 0;
    // P_1..P_count, then Q_1..Q_count: the layout fit_harmonics takes (the
    // harmonics k = 1..K, then k = -1..-K).
    std::complex<double> coefficients[2 * ROBUST_MAX_HARMONICS];
    // Sum of the squares of a, b, c, d over the harmonics: 2 sum(|P|^2 + |Q|^2).
    double energy = 0;

    const std::complex<double>* forward() const { return coefficients; }
    const std::complex<double>* backward() const { return coefficients + count; }
};

// Takes harmonics 1 to `count` (1 to ROBUST_MAX_HARMONICS) of `h`.
void describe_harmonics(const harmonic_type& h, int count, harmonic_descriptor& out);

struct robust_fit_result {
    double scale;        // never negative
    double rotation;     // radians, in (-pi, pi]
    double phase_shift;  // radians, in (-pi, pi]
    // Sum of (observed - predicted)^2 over a, b, c, d of the harmonics,
    // divided by the sum of observed^2: 0 for a perfect fit, 1 when the
    // candidate explains nothing; NaN when the map polygon has no harmonics
    // (all its points coincide) or a harmonic is not finite.
    double score;
};

// Fits `map` from `candidate`; both must describe the same count, and the
// workspace must be made for it. Prints nothing and allocates nothing.
robust_fit_result robust_fit(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                             phase_fit_workspace& workspace);

// The fit of the sum of squares at the given parameters (a negative scale
// allowed): the score that robust_fit minimises, summed term by term so
// that a perfect fit scores as near 0 as its rounding allows.
double robust_score(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                    double scale, double rotation, double phase_shift);

// An angle brought into (-pi, pi].
double wrap_angle(double x);

}  // namespace fdmatch
