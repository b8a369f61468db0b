// The robust fit of the similarity transform of one candidate/map pair: the
// harmonic similarity model (map = scale * rotation * candidate at t + phase),
// fitted by Gauss-Newton from several starts and scored free of scale.
//
// Against the classic fit it takes the quadrant-correct arc tangent for its
// start, adds sixteen phase starts so that outlines whose second harmonic
// vanishes still converge, and adds each solve's rotation and phase to the
// current ones, so a correct estimate stays where it is.
#pragma once

#include <complex>

#include "polygon/polygon_store.h"

namespace fdmatch {

constexpr int ROBUST_DEFAULT_HARMONICS = 32;
constexpr int ROBUST_MAX_HARMONICS = 128;
constexpr int ROBUST_PHASE_STARTS = 16;
constexpr int ROBUST_MAX_ITERATIONS = 30;

// Harmonics 1 to `count` of one polygon in complex form. With z = x + iy the
// harmonic n of a contour is forward[n-1] e^{int} + backward[n-1] e^{-int};
// the model then says map = s e^{i theta} e^{+-in delta} candidate, term by
// term, which turns every sum of the normal equations into a few complex
// sums.
struct harmonic_descriptor {
    int count = 0;
    std::complex<double> forward[ROBUST_MAX_HARMONICS];
    std::complex<double> backward[ROBUST_MAX_HARMONICS];
    // Sum of the squares of a, b, c, d over the harmonics: 2 sum(|P|^2 + |Q|^2).
    double energy = 0;
    // The same weighted by n^2, and 2 sum n (|P|^2 - |Q|^2) = 2 sum n (ad - bc).
    double energy_n2 = 0;
    double spin = 0;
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

// Fits `map` from `candidate`; both must describe the same count. Prints
// nothing and allocates nothing.
robust_fit_result robust_fit(const harmonic_descriptor& candidate, const harmonic_descriptor& map);

// The fit of the sum of squares at the given parameters (a negative scale
// allowed): the score that robust_fit minimises.
double robust_score(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                    double scale, double rotation, double phase_shift);

// One Gauss-Newton solve at (scale, rotation, phase_shift): the least-squares
// solution q of design * q = observations, the design being the derivatives
// of the model's prediction by scale, rotation and phase shift there. The
// next estimate is (q[0], rotation + q[1], phase_shift + q[2]).
void gauss_newton_solve(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                        double scale, double rotation, double phase_shift, double q[3]);

// An angle brought into (-pi, pi].
double wrap_angle(double x);

}  // namespace fdmatch
