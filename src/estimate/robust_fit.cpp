// Robust fit. With P, Q the candidate's and p, q the map's complex harmonics,
// the model predicts p = s e^{i theta} e^{in delta} P and
// q = s e^{i theta} e^{-in delta} Q: in the terms of fit_harmonics, map_k =
// ratio e^{ik delta} candidate_k over k = +-1..+-K with ratio = s e^{i theta}.
// Its score 1 - |H|^2 / (E_cand E_map) is the same share of the map's
// energy left unexplained, but as a difference of two numbers near 1 it
// cannot go below the rounding of 1; the residual is summed again at the
// solution, so an exact copy scores about 1e-30, not 1e-16.
#include "estimate/robust_fit.h"

#include <cmath>
#include <limits>

#include "estimate/complex_product.h"

namespace fdmatch {

namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;

}  // namespace

double wrap_angle(double x) {
    if (!std::isfinite(x)) return x;
    double r = std::remainder(x, two_pi);
    if (r <= -pi) r += two_pi;
    if (r > pi) r -= two_pi;
    return r;
}

void describe_harmonics(const harmonic_type& h, int count, harmonic_descriptor& out) {
    out.count = count;
    out.energy = 0;
    for (int k = 0; k < count; ++k) {
        const double a = h.a[k], b = h.b[k], c = h.c[k], d = h.d[k];
        out.coefficients[k] = cplx((a + d) / 2, (c - b) / 2);
        out.coefficients[count + k] = cplx((a - d) / 2, (c + b) / 2);
        out.energy += a * a + b * b + c * c + d * d;
    }
}

double robust_score(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                    double scale, double rotation, double phase_shift) {
    const cplx lambda = scale * cplx(std::cos(rotation), std::sin(rotation));
    const cplx step(std::cos(phase_shift), std::sin(phase_shift));
    cplx turn = step;
    double residual = 0;
    for (int k = 0; k < candidate.count; ++k) {
        const cplx dp = map.forward()[k] - times(times(lambda, turn), candidate.forward()[k]);
        const cplx dq = map.backward()[k] - times(times(lambda, std::conj(turn)), candidate.backward()[k]);
        residual += std::norm(dp) + std::norm(dq);
        turn = times(turn, step);
    }
    if (!(map.energy > 0)) return std::numeric_limits<double>::quiet_NaN();
    return 2 * residual / map.energy;
}

robust_fit_result robust_fit(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                             phase_fit_workspace& workspace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!(map.energy > 0) || !std::isfinite(map.energy) || !std::isfinite(candidate.energy))
        return {nan, nan, nan, nan};
    if (!(candidate.energy > 0)) return {0, 0, 0, 1};

    const phase_fit fit = fit_harmonics(candidate.coefficients, map.coefficients, candidate.count, workspace);
    if (std::isnan(fit.phase) || !std::isfinite(fit.ratio.real()) || !std::isfinite(fit.ratio.imag()))
        return {nan, nan, nan, nan};
    const double scale = std::abs(fit.ratio);
    const double rotation = scale > 0 ? wrap_angle(std::arg(fit.ratio)) : 0;
    const double phase_shift = wrap_angle(fit.phase);
    return {scale, rotation, phase_shift, robust_score(candidate, map, scale, rotation, phase_shift)};
}

}  // namespace fdmatch
