// Lanes are fits: each has its own candidate and map harmonics, and every
// sum stays in its lane. The build contracts no multiply and add into one,
// and a lane's square root is the scalar one, so each lane's values are the
// plain doubles' bits.
#include "estimate/phase_fit_lanes.h"

#include <cmath>
#include <cstring>

#if !defined(FDMATCH_PORTABLE) && defined(__x86_64__)
#define FDMATCH_VECTOR_LANES 1
#endif

namespace fdmatch {
namespace {

using cplx = std::complex<double>;
using grid_lanes::broadcast;
using grid_lanes::load;
using grid_lanes::store;

constexpr double two_pi = 6.283185307179586;

struct lane_buffers {
    double* real;  // the half grid, then the full grid, W interleaved
    double* imag;
    double* product_real;  // conj(candidate_k) map_k, W interleaved
    double* product_imag;
};

// Lanes first .. first + W - 1 of the fits, in registers V of W lanes;
// lanes beyond `lanes` repeat lane 0, so that they compute nothing a fit
// could not.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void bound_pass(const cplx* const* candidates,
                                                      const cplx* const* maps, int lanes,
                                                      int first, int harmonics,
                                                      const harmonic_grid_fft& fft,
                                                      const harmonic_grid_fft& full_fft,
                                                      double limit, const lane_buffers& at,
                                                      half_grid_bound* out, double* full_power) {
    const cplx* c[W];
    const cplx* m[W];
    for (std::size_t l = 0; l < W; ++l) {
        const int from = first + static_cast<int>(l) < lanes ? first + static_cast<int>(l) : 0;
        c[l] = candidates[from];
        m[l] = maps[from];
    }
    const std::size_t k_count = static_cast<std::size_t>(harmonics);
    V candidate_energy{}, map_energy{};
    broadcast(candidate_energy, 0.0);
    broadcast(map_energy, 0.0);
    for (std::size_t k = 0; k < 2 * k_count; ++k) {
        double cr[W], ci[W], mr[W], mi[W];
        for (std::size_t l = 0; l < W; ++l) {
            cr[l] = c[l][k].real();
            ci[l] = c[l][k].imag();
            mr[l] = m[l][k].real();
            mi[l] = m[l][k].imag();
        }
        V a_r{}, a_i{}, b_r{}, b_i{};
        load(a_r, cr);
        load(a_i, ci);
        load(b_r, mr);
        load(b_i, mi);
        candidate_energy += a_r * a_r + a_i * a_i;
        map_energy += b_r * b_r + b_i * b_i;
        const V p_r = a_r * b_r + a_i * b_i;
        const V p_i = a_r * b_i - a_i * b_r;
        store(at.product_real + k * W, p_r);
        store(at.product_imag + k * W, p_i);
        const std::size_t slot =
            k < k_count ? fft.plus_slot(static_cast<int>(k)) : fft.minus_slot(static_cast<int>(k - k_count));
        store(at.real + slot * W, p_r);
        store(at.imag + slot * W, p_i);
    }
    // The half grid's slots are written now, the full grid's after it.

    V s0{}, s1{}, s2{};
    broadcast(s0, 0.0);
    broadcast(s1, 0.0);
    broadcast(s2, 0.0);
    for (std::size_t k = 0; k < k_count; ++k) {
        const double n = static_cast<double>(k + 1);
        V plus_r{}, plus_i{}, minus_r{}, minus_i{};
        load(plus_r, at.product_real + k * W);
        load(plus_i, at.product_imag + k * W);
        load(minus_r, at.product_real + (k_count + k) * W);
        load(minus_i, at.product_imag + (k_count + k) * W);
        const V plus_norm = plus_r * plus_r + plus_i * plus_i;
        const V minus_norm = minus_r * minus_r + minus_i * minus_i;
        double root_plus[W], root_minus[W];
        store(root_plus, plus_norm);
        store(root_minus, minus_norm);
        for (std::size_t l = 0; l < W; ++l) {
            root_plus[l] = std::sqrt(root_plus[l]);
            root_minus[l] = std::sqrt(root_minus[l]);
        }
        V size{}, other{}, vn{}, vnn{};
        load(size, root_plus);
        load(other, root_minus);
        size += other;
        broadcast(vn, n);
        broadcast(vnn, n * n);
        s0 += size;
        s1 += vn * size;
        s2 += vnn * size;
    }

    fft.run<V, W>(at.real, at.imag);
    V highest{};
    broadcast(highest, 0.0);
    for (std::size_t j = 0; j < fft.length(); ++j) {
        V re{}, im{};
        load(re, at.real + j * W);
        load(im, at.imag + j * W);
        const V power = re * re + im * im;
        highest = highest < power ? power : highest;  // std::max: never a NaN
    }

    double ce[W], me[W], t0[W], t1[W], t2[W], top[W];
    store(ce, candidate_energy);
    store(me, map_energy);
    store(t0, s0);
    store(t1, s1);
    store(t2, s2);
    store(top, highest);
    const auto margin_at = [&](double step, std::size_t l) {
        return step * step / 4 * (t1[l] * t1[l] + t0[l] * t2[l]) * (1 + 1e-9) + 1e-12 * t0[l] * t0[l];
    };
    const double step = two_pi / static_cast<double>(fft.length());
    bool any_passes = false;
    for (std::size_t l = 0; l < W && first + static_cast<int>(l) < lanes; ++l) {
        half_grid_bound& b = out[first + static_cast<int>(l)];
        b.no_score = !(ce[l] > 0) || !(me[l] > 0) || !std::isfinite(ce[l]) || !std::isfinite(me[l]);
        b.proven = 1.0 - (top[l] + margin_at(step, l)) / (ce[l] * me[l]);
        b.full_grid = false;
        any_passes = any_passes || (!b.no_score && !(b.proven > limit));
    }
    if (!any_passes) return;

    for (std::size_t k = 0; k < 2 * k_count; ++k) {
        const std::size_t slot = k < k_count ? full_fft.plus_slot(static_cast<int>(k))
                                             : full_fft.minus_slot(static_cast<int>(k - k_count));
        std::memcpy(at.real + slot * W, at.product_real + k * W, W * sizeof(double));
        std::memcpy(at.imag + slot * W, at.product_imag + k * W, W * sizeof(double));
    }
    full_fft.run<V, W>(at.real, at.imag);
    V full_top{};
    broadcast(full_top, 0.0);
    V nan_seen{};
    broadcast(nan_seen, 0.0);
    for (std::size_t j = 0; j < full_fft.length(); ++j) {
        V re{}, im{};
        load(re, at.real + j * W);
        load(im, at.imag + j * W);
        const V power = re * re + im * im;
        full_top = full_top < power ? power : full_top;
        nan_seen += power;  // NaN once any power is
        double each[W];
        store(each, power);
        for (std::size_t l = 0; l < W && first + static_cast<int>(l) < lanes; ++l)
            full_power[static_cast<std::size_t>(first + static_cast<int>(l)) * full_fft.length() + j] = each[l];
    }
    double full[W], seen[W];
    store(full, full_top);
    store(seen, nan_seen);
    const double full_step = two_pi / static_cast<double>(full_fft.length());
    for (std::size_t l = 0; l < W && first + static_cast<int>(l) < lanes; ++l) {
        half_grid_bound& b = out[first + static_cast<int>(l)];
        // An infinite power alone makes the sum no NaN; with a NaN beside
        // it the fit's search for peaks decides, not the highest value.
        b.full_grid = !std::isnan(seen[l]);
        b.full_proven = 1.0 - (full[l] + margin_at(full_step, l)) / (ce[l] * me[l]);
    }
}

void bound_one(const cplx* const* candidates, const cplx* const* maps, int lanes, int harmonics,
               const harmonic_grid_fft& fft, const harmonic_grid_fft& full_fft, double limit,
               const lane_buffers& at, half_grid_bound* out, double* full_power) {
    for (int first = 0; first < lanes; ++first)
        bound_pass<double, 1>(candidates, maps, lanes, first, harmonics, fft, full_fft, limit, at, out, full_power);
}

#if defined(FDMATCH_VECTOR_LANES)

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));

void bound_two(const cplx* const* candidates, const cplx* const* maps, int lanes, int harmonics,
               const harmonic_grid_fft& fft, const harmonic_grid_fft& full_fft, double limit,
               const lane_buffers& at, half_grid_bound* out, double* full_power) {
    for (int first = 0; first < lanes; first += 2)
        bound_pass<lanes2, 2>(candidates, maps, lanes, first, harmonics, fft, full_fft, limit, at, out, full_power);
}

__attribute__((target("avx2"))) void bound_four(const cplx* const* candidates,
                                                const cplx* const* maps, int lanes,
                                                int harmonics, const harmonic_grid_fft& fft,
                                                const harmonic_grid_fft& full_fft, double limit,
                                                const lane_buffers& at, half_grid_bound* out, double* full_power) {
    bound_pass<lanes4, 4>(candidates, maps, lanes, 0, harmonics, fft, full_fft, limit, at, out, full_power);
}

#endif

}  // namespace

phase_bound_lanes::phase_bound_lanes(int harmonics) : harmonics_(harmonics) {}

void phase_bound_lanes::bound(const cplx* const* candidates, const cplx* const* maps, int lanes,
                              const phase_fit_workspace& workspace, double limit,
                              half_grid_bound* out, double* full_power, lane_width width) {
    const harmonic_grid_fft& fft = workspace.coarse_fft_;
    const harmonic_grid_fft& full_fft = workspace.fft_;
    const std::size_t grid = full_fft.length() * FIT_LANES;
    const std::size_t products = 2 * static_cast<std::size_t>(harmonics_) * FIT_LANES;
    if (storage_.size() < 2 * grid + 2 * products) storage_.resize(2 * grid + 2 * products);
    const lane_buffers at{storage_.data(), storage_.data() + grid, storage_.data() + 2 * grid,
                          storage_.data() + 2 * grid + products};
#if defined(FDMATCH_VECTOR_LANES)
    if (width == lane_width::four && runs_lane_width(lane_width::four))
        bound_four(candidates, maps, lanes, harmonics_, fft, full_fft, limit, at, out, full_power);
    else if (width != lane_width::one)
        bound_two(candidates, maps, lanes, harmonics_, fft, full_fft, limit, at, out, full_power);
    else
        bound_one(candidates, maps, lanes, harmonics_, fft, full_fft, limit, at, out, full_power);
#else
    (void)width;
    bound_one(candidates, maps, lanes, harmonics_, fft, full_fft, limit, at, out, full_power);
#endif
}

}  // namespace fdmatch
