// Robust fit. With P, Q the candidate's and p, q the map's complex harmonics,
// the model predicts p = s e^{i theta} e^{in delta} P and
// q = s e^{i theta} e^{-in delta} Q: in the terms of fit_harmonics, map_k =
// ratio e^{ik delta} candidate_k over k = +-1..+-K with ratio = s e^{i theta}.
// Its score 1 - |H|^2 / (E_cand E_map) is the same share of the map's
// energy left unexplained, but as a difference of two numbers near 1 it
// cannot go below the rounding of 1; the residual is summed again at the
// solution, so an exact copy scores about 1e-30, not 1e-16.
//
// The solver polishes a peak as long as |H|^2 is seen to rise, which it no
// longer is within about 1e-10 of the peak: a residual of 1e-17 for an
// exact copy. A few Newton steps on the root of d|H|^2/d delta, whose
// rounding is of the order of the gradient's terms rather than of |H|^2,
// take the phase the rest of the way.
#include "estimate/robust_fit.h"

#include <cmath>
#include <limits>

#include "estimate/complex_product.h"

namespace fdmatch {

namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr int ROOT_STEPS = 3;

// d|H|^2 and d2|H|^2 by the phase, from the products conj(C_k) M_k.
void phase_derivatives(const cplx* products, int count, double phase, cplx& h, double& df, double& d2f) {
    const cplx step(std::cos(phase), -std::sin(phase));  // e^{-i phase}
    cplx power = step;
    h = cplx(0, 0);
    cplx dh(0, 0), d2h(0, 0);
    for (int k = 0; k < count; ++k) {
        const double n = k + 1;
        const cplx plus = times(products[k], power);
        const cplx minus = times(products[count + k], std::conj(power));
        h += plus + minus;
        dh += cplx(0, -n) * (plus - minus);
        d2h -= n * n * (plus + minus);
        power = times(power, step);
    }
    df = 2 * (h.real() * dh.real() + h.imag() * dh.imag());
    d2f = 2 * (std::norm(dh) + h.real() * d2h.real() + h.imag() * d2h.imag());
}

// The phase at the root of d|H|^2 near `phase`, and H there; steps that
// would leave the solver's grid cell or meet no maximum are not taken.
double refined_phase(const harmonic_descriptor& candidate, const harmonic_descriptor& map, double phase,
                     cplx& h) {
    const int count = candidate.count;
    cplx products[2 * ROBUST_MAX_HARMONICS];
    for (int k = 0; k < 2 * count; ++k) products[k] = conj_times(candidate.coefficients[k], map.coefficients[k]);
    const double cell = two_pi / (8.0 * count);
    double df = 0, d2f = 0;
    phase_derivatives(products, count, phase, h, df, d2f);
    for (int round = 0; round < ROOT_STEPS; ++round) {
        if (!(d2f < 0)) break;
        const double move = -df / d2f;
        if (!(std::fabs(move) < cell) || move == 0) break;
        cplx moved_h;
        double moved_df = 0, moved_d2f = 0;
        phase_derivatives(products, count, phase + move, moved_h, moved_df, moved_d2f);
        if (!(std::fabs(moved_df) < std::fabs(df))) break;
        phase += move;
        h = moved_h;
        df = moved_df;
        d2f = moved_d2f;
    }
    return phase;
}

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
    const auto at = [&](cplx ratio, double phase) {
        const double scale = std::abs(ratio);
        const double rotation = scale > 0 ? wrap_angle(std::arg(ratio)) : 0;
        const double phase_shift = wrap_angle(phase);
        return robust_fit_result{scale, rotation, phase_shift,
                                 robust_score(candidate, map, scale, rotation, phase_shift)};
    };
    cplx h;
    const double phase = refined_phase(candidate, map, fit.phase, h);
    const robust_fit_result refined = at(h / (candidate.energy / 2), phase);
    // Never worse than the solver's own answer.
    const robust_fit_result solved = at(fit.ratio, fit.phase);
    return refined.score <= solved.score ? refined : solved;
}

}  // namespace fdmatch
