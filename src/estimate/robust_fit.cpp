// Robust fit. With P, Q the candidate's and p, q the map's complex harmonics,
// the model predicts p = s e^{i theta} e^{in delta} P and
// q = s e^{i theta} e^{-in delta} Q. Summed over the design rows (a, b, c,
// d of every harmonic), the normal matrix is
//     [E 0 0; 0 s^2 E s^2 F; 0 s^2 F s^2 E2]
// with the polygon's own constants E, F, E2 (rotations keep lengths and
// determinants), and the right-hand side is 2 Re / Im of e^{-i theta} G and
// G', G(delta) = sum conj(P) p e^{-in delta} + conj(Q) q e^{in delta}. So one
// solve costs one sum over the harmonics, with no design matrix at all.
#include "estimate/robust_fit.h"

#include <cmath>
#include <limits>

namespace fdmatch {

namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
constexpr double convergence = 1e-12;

// 2 sum(|P|^2 + |Q|^2): the sum of squares of the real coefficients.
double energy_of(const harmonic_descriptor& h) { return h.energy; }

// G(delta) and G'(delta) for the products A = conj(P) p, B = conj(Q) q.
void phase_sums(const cplx* forward_products, const cplx* backward_products, int count,
                double phase_shift, cplx& g, cplx& dg) {
    const cplx step(std::cos(phase_shift), std::sin(phase_shift));
    cplx turn = step;  // e^{in delta}, by repeated multiplication
    g = cplx(0, 0);
    dg = cplx(0, 0);
    for (int k = 0; k < count; ++k) {
        const double n = k + 1;
        const cplx a = forward_products[k] * std::conj(turn);
        const cplx b = backward_products[k] * turn;
        g += a + b;
        dg += cplx(0, n) * (b - a);
        turn *= step;
    }
}

// Solves [e f; f e2] x = r; a singular matrix (a circle, whose rotation and
// phase are one) gets the least-norm solution.
void solve_symmetric_2x2(double e, double f, double e2, double r0, double r1, double& x0,
                         double& x1) {
    const double det = e * e2 - f * f;
    if (det > 1e-12 * e * e2) {
        x0 = (e2 * r0 - f * r1) / det;
        x1 = (e * r1 - f * r0) / det;
        return;
    }
    const double trace = e + e2;
    if (!(trace > 0)) {
        x0 = 0;
        x1 = 0;
        return;
    }
    const double v0 = std::sqrt(e);
    const double v1 = f < 0 ? -std::sqrt(e2) : std::sqrt(e2);
    const double along = (v0 * r0 + v1 * r1) / (trace * trace);
    x0 = along * v0;
    x1 = along * v1;
}

struct pair_sums {
    cplx forward_products[ROBUST_MAX_HARMONICS];
    cplx backward_products[ROBUST_MAX_HARMONICS];
};

void form_products(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                   pair_sums& sums) {
    for (int k = 0; k < candidate.count; ++k) {
        sums.forward_products[k] = std::conj(candidate.forward[k]) * map.forward[k];
        sums.backward_products[k] = std::conj(candidate.backward[k]) * map.backward[k];
    }
}

void solve_from_sums(const harmonic_descriptor& candidate, const pair_sums& sums, double scale,
                     double rotation, double phase_shift, double q[3]) {
    cplx g;
    cplx dg;
    phase_sums(sums.forward_products, sums.backward_products, candidate.count, phase_shift, g, dg);
    const cplx unturn(std::cos(rotation), -std::sin(rotation));
    const cplx gr = unturn * g;
    const cplx dgr = unturn * dg;
    q[0] = 2 * gr.real() / candidate.energy;
    if (scale == 0 || !std::isfinite(scale)) {
        // No scale, no lever on rotation or phase.
        q[1] = 0;
        q[2] = 0;
        return;
    }
    solve_symmetric_2x2(candidate.energy, candidate.spin, candidate.energy_n2,
                        2 * gr.imag() / scale, 2 * dgr.real() / scale, q[1], q[2]);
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
    out.energy_n2 = 0;
    out.spin = 0;
    for (int k = 0; k < count; ++k) {
        const double a = h.a[k], b = h.b[k], c = h.c[k], d = h.d[k];
        out.forward[k] = cplx((a + d) / 2, (c - b) / 2);
        out.backward[k] = cplx((a - d) / 2, (c + b) / 2);
        const double n = k + 1;
        const double squares = a * a + b * b + c * c + d * d;
        out.energy += squares;
        out.energy_n2 += n * n * squares;
        out.spin += 2 * n * (a * d - b * c);
    }
}

double robust_score(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                    double scale, double rotation, double phase_shift) {
    const cplx lambda = scale * cplx(std::cos(rotation), std::sin(rotation));
    const cplx step(std::cos(phase_shift), std::sin(phase_shift));
    cplx turn = step;
    double residual = 0;
    for (int k = 0; k < candidate.count; ++k) {
        const cplx dp = map.forward[k] - lambda * turn * candidate.forward[k];
        const cplx dq = map.backward[k] - lambda * std::conj(turn) * candidate.backward[k];
        residual += std::norm(dp) + std::norm(dq);
        turn *= step;
    }
    const double observed = energy_of(map);
    if (!(observed > 0)) return std::numeric_limits<double>::quiet_NaN();
    return 2 * residual / observed;
}

void gauss_newton_solve(const harmonic_descriptor& candidate, const harmonic_descriptor& map,
                        double scale, double rotation, double phase_shift, double q[3]) {
    pair_sums sums;
    form_products(candidate, map, sums);
    solve_from_sums(candidate, sums, scale, rotation, phase_shift, q);
}

robust_fit_result robust_fit(const harmonic_descriptor& candidate, const harmonic_descriptor& map) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!(energy_of(map) > 0) || !std::isfinite(energy_of(map)) ||
        !std::isfinite(energy_of(candidate)))
        return {nan, nan, nan, nan};
    if (!(energy_of(candidate) > 0)) return {0, 0, 0, 1};

    pair_sums sums;
    form_products(candidate, map, sums);

    // The closed form: the first two harmonics solved alone give
    // c1 + i s1 = s e^{i(theta + delta)} = p1 / P1 and likewise
    // s e^{i(theta + 2 delta)} = p2 / P2.
    const int count = candidate.count;
    const cplx first = map.forward[0] / candidate.forward[0];
    const cplx second = count > 1 ? map.forward[1] / candidate.forward[1] : cplx(nan, nan);
    double alpha1 = std::atan2(first.imag(), first.real());
    double start_scale = std::hypot(first.real(), first.imag());
    if (!std::isfinite(alpha1) || !std::isfinite(start_scale) || start_scale == 0) {
        // The candidate has no forward first harmonic: start level, at the
        // scale that matches the two energies.
        alpha1 = 0;
        start_scale = std::sqrt(energy_of(map) / energy_of(candidate));
    }
    const double alpha2 = std::atan2(second.imag(), second.real());

    double starts[1 + ROBUST_PHASE_STARTS];
    int num_starts = 0;
    if (std::isfinite(alpha2)) starts[num_starts++] = wrap_angle(alpha2 - alpha1);
    for (int k = 0; k < ROBUST_PHASE_STARTS; ++k) starts[num_starts++] = two_pi * k / ROBUST_PHASE_STARTS;

    robust_fit_result best{nan, nan, nan, nan};
    for (int start = 0; start < num_starts; ++start) {
        double phase_shift = starts[start];
        double rotation = alpha1 - phase_shift;
        double scale = start_scale;
        for (int iteration = 0; iteration < ROBUST_MAX_ITERATIONS; ++iteration) {
            double q[3];
            solve_from_sums(candidate, sums, scale, rotation, phase_shift, q);
            if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) break;
            const double scale_change = q[0] - scale;
            scale = q[0];
            rotation += q[1];
            phase_shift += q[2];
            if (std::fabs(scale_change) < convergence * std::fabs(scale) &&
                std::fabs(q[1]) < convergence && std::fabs(q[2]) < convergence)
                break;
        }
        const double score = robust_score(candidate, map, scale, rotation, phase_shift);
        if (score < best.score || (std::isnan(best.score) && !std::isnan(score))) {
            // A negative scale is the positive one turned by half a turn.
            if (scale < 0) {
                scale = -scale;
                rotation += pi;
            }
            best = {scale, wrap_angle(rotation), wrap_angle(phase_shift), score};
        }
    }
    return best;
}

}  // namespace fdmatch
