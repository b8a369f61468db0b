// Lanes are fits: each has its own candidate and map harmonics, and every
// sum stays in its lane. The build contracts no multiply and add into one,
// and a lane's square root is the scalar one, so each lane's values are the
// plain doubles' bits.
//
// The half grids are taken for every fit, then the full grids only for the
// fits the half grid leaves, packed anew into registers: most fits stop at
// the half grid, and a register whose fits all stopped would otherwise be
// carried through the full grid for one of them.
#include "estimate/phase_fit_lanes.h"

#include <cmath>
#include <cstring>

#if !defined(FDMATCH_PORTABLE) && defined(__x86_64__)
// The condition is the one pair_lane_products.cpp uses, and bound() asks that file's
// runs_lane_width which paths may run. The two conditions must stay alike, or the answer would be
// about paths that are not compiled here.
#define FDMATCH_VECTOR_LANES 1
#endif

namespace fdmatch {
namespace {

using cplx = std::complex<double>;
using vector_lanes::broadcast;
using vector_lanes::load;
using vector_lanes::fill_lanes;
using vector_lanes::store;

constexpr double two_pi = 6.283185307179586;

using fit_sums = half_grid_sums;

// Four stretches of one storage block, and the sums. The grids belong to the register being worked
// on and are overwritten by the next one: grid point j of lane l is at j * W + l. Products and
// sums are kept by fit number (harmonic k of fit f at f * 2K + k), because the full pass needs
// them after every half pass is done.
struct lane_buffers {
    double* real;  // a grid, W interleaved
    double* imag;
    double* product_real;  // conj(candidate_k) map_k, fit after fit
    double* product_imag;
    fit_sums* sums;        // fit after fit
};

// How far |H|^2 can rise above its highest grid value. With |H| <= s0, |H'| <= s1 and |H''| <= s2,
// its second derivative is at most 2 (s1^2 + s0 s2). The true peak has slope zero and lies within
// step / 2 of a grid point, which gives step^2 / 4 * (s1^2 + s0 s2). The factor 1 + 1e-9 and the
// last term leave room for rounding. For s0 = s1 = s2 = 1 and 8 points, the step is 0.785 and the
// margin about 0.308.
double margin_at(double step, const fit_sums& s) {
    return step * step / 4 * (s.s1 * s.s1 + s.s0 * s.s2) * (1 + 1e-9) + 1e-12 * s.s0 * s.s0;
}

// The half grids of fits first .. first + W - 1, in registers V of W
// lanes; lanes beyond `count` repeat fit `first`, so that they compute
// nothing a fit could not.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void half_pass(const cplx* const* candidates,
                                                     const cplx* const* maps, int count,
                                                     int first, int harmonics,
                                                     const harmonic_grid_fft& fft,
                                                     const lane_buffers& at,
                                                     half_grid_bound* out) {
    // With count 5 and W 4, the register that starts at fit 4 holds fits 4, 4, 4, 4.
    int fit[W];
    for (std::size_t l = 0; l < W; ++l)
        fit[l] = first + static_cast<int>(l) < count ? first + static_cast<int>(l) : first;
    const std::size_t k_count = static_cast<std::size_t>(harmonics);
    const std::size_t width = 2 * k_count;
    V candidate_energy{}, map_energy{};
    broadcast(candidate_energy, 0.0);
    broadcast(map_energy, 0.0);
    for (std::size_t k = 0; k < width; ++k) {
        V a_r{}, a_i{}, b_r{}, b_i{};
        fill_lanes<V, W>(a_r, [&](std::size_t l) { return candidates[fit[l]][k].real(); });
        fill_lanes<V, W>(a_i, [&](std::size_t l) { return candidates[fit[l]][k].imag(); });
        fill_lanes<V, W>(b_r, [&](std::size_t l) { return maps[fit[l]][k].real(); });
        fill_lanes<V, W>(b_i, [&](std::size_t l) { return maps[fit[l]][k].imag(); });
        candidate_energy += a_r * a_r + a_i * a_i;
        map_energy += b_r * b_r + b_i * b_i;
        // conj(a) * b written out: the real part is a_r b_r + a_i b_i, the imaginary part a_r b_i
        // - a_i b_r.
        const V p_r = a_r * b_r + a_i * b_i;
        const V p_i = a_r * b_i - a_i * b_r;
        // Index k below K is harmonic k + 1, and index K + j is harmonic -(j + 1). The transform
        // says which grid slot each belongs in, so the slots differ between the half and the full
        // grid.
        const std::size_t slot =
            k < k_count ? fft.plus_slot(static_cast<int>(k)) : fft.minus_slot(static_cast<int>(k - k_count));
        store(at.real + slot * W, p_r);
        store(at.imag + slot * W, p_i);
        // A second copy by fit, since the transform below replaces the grid's contents. Repeated
        // lanes write the same values to the same place again.
        double pr[W], pi[W];
        store(pr, p_r);
        store(pi, p_i);
        for (std::size_t l = 0; l < W; ++l) {
            at.product_real[static_cast<std::size_t>(fit[l]) * width + k] = pr[l];
            at.product_imag[static_cast<std::size_t>(fit[l]) * width + k] = pi[l];
        }
    }

    // Sums of |product|, n |product| and n^2 |product|, the bounds on H and its first two
    // derivatives that margin_at takes. Harmonics n and -n share a weight, so their sizes are
    // added first. With sizes 3 and 1 at +1 and -1, and 2 and 0 at +2 and -2, s0 = 6, s1 = 4 + 8 /
    // 2 = 8 and s2 = 4 + 8 = 12.
    V s0{}, s1{}, s2{};
    broadcast(s0, 0.0);
    broadcast(s1, 0.0);
    broadcast(s2, 0.0);
    for (std::size_t k = 0; k < k_count; ++k) {
        const double n = static_cast<double>(k + 1);
        V size{}, other{}, vn{}, vnn{};
        const auto root = [&](std::size_t l, std::size_t at_k) {
            const double re = at.product_real[static_cast<std::size_t>(fit[l]) * width + at_k];
            const double im = at.product_imag[static_cast<std::size_t>(fit[l]) * width + at_k];
            return std::sqrt(re * re + im * im);
        };
        fill_lanes<V, W>(size, [&](std::size_t l) { return root(l, k); });
        fill_lanes<V, W>(other, [&](std::size_t l) { return root(l, k_count + k); });
        size += other;
        broadcast(vn, n);
        broadcast(vnn, n * n);
        s0 += size;
        s1 += vn * size;
        s2 += vnn * size;
    }

    // Works in place: harmonics go in, and H at the grid's phases is read from the same arrays.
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
    const double step = two_pi / static_cast<double>(fft.length());
    // Stops at the last real fit, so repeated lanes write no result.
    for (std::size_t l = 0; l < W && first + static_cast<int>(l) < count; ++l) {
        const fit_sums s{ce[l], me[l], t0[l], t1[l], t2[l]};
        at.sums[fit[l]] = s;
        half_grid_bound& b = out[fit[l]];
        // Written as !(x > 0) so that a NaN energy is caught along with zero; isfinite adds the
        // infinite ones.
        b.no_score = !(ce[l] > 0) || !(me[l] > 0) || !std::isfinite(ce[l]) || !std::isfinite(me[l]);
        // No phase can bring |H|^2 above top + margin, so the score is at least this everywhere.
        // With energies 2 and 2, top 3 and margin 0.2 it is 1 - 3.2 / 4 = 0.2. It means nothing
        // when no_score is set, so that flag has to be looked at first.
        b.proven = 1.0 - (top[l] + margin_at(step, s)) / (ce[l] * me[l]);
        // Stays false for a fit that stops here; full_pass sets it for the others.
        b.full_grid = false;
    }
}

// The full grids of the fits fit[0 .. W-1] (repeats of one another beyond
// the fits there are), from their products.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void full_pass(const int (&fit)[W], int distinct,
                                                     int harmonics, const harmonic_grid_fft& fft,
                                                     const lane_buffers& at, half_grid_bound* out,
                                                     double* full_power) {
    const std::size_t k_count = static_cast<std::size_t>(harmonics);
    const std::size_t width = 2 * k_count;
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t slot =
            k < k_count ? fft.plus_slot(static_cast<int>(k)) : fft.minus_slot(static_cast<int>(k - k_count));
        V re{}, im{};
        fill_lanes<V, W>(re, [&](std::size_t l) { return at.product_real[static_cast<std::size_t>(fit[l]) * width + k]; });
        fill_lanes<V, W>(im, [&](std::size_t l) { return at.product_imag[static_cast<std::size_t>(fit[l]) * width + k]; });
        store(at.real + slot * W, re);
        store(at.imag + slot * W, im);
    }
    fft.run<V, W>(at.real, at.imag);
    // The comparison for top passes over a NaN, so a separate sum has to remember that one
    // occurred.
    V top{}, nan_seen{};
    broadcast(top, 0.0);
    broadcast(nan_seen, 0.0);
    const std::size_t length = fft.length();
    for (std::size_t j = 0; j < length; ++j) {
        V re{}, im{};
        load(re, at.real + j * W);
        load(im, at.imag + j * W);
        const V power = re * re + im * im;
        top = top < power ? power : top;
        nan_seen += power;  // NaN once any power is
        double each[W];
        store(each, power);
        // Rows are placed by fit number, not by lane, so full_power needs count * length values,
        // and the row of a fit stopped at the half grid is left untouched.
        for (std::size_t l = 0; l < W && static_cast<int>(l) < distinct; ++l)
            full_power[static_cast<std::size_t>(fit[l]) * length + j] = each[l];
    }
    double highest[W], seen[W];
    store(highest, top);
    store(seen, nan_seen);
    const double step = two_pi / static_cast<double>(length);
    for (std::size_t l = 0; l < W && static_cast<int>(l) < distinct; ++l) {
        // The sums depend on the products alone, not on the grid, so those of the half pass serve
        // again; only the step is smaller. Half the step makes the main term of the margin a
        // quarter.
        const fit_sums& s = at.sums[fit[l]];
        half_grid_bound& b = out[fit[l]];
        // An infinite power alone makes the sum no NaN; with a NaN among
        // them the fit's search for peaks decides, not the highest value.
        b.full_grid = !std::isnan(seen[l]);
        b.full_proven = 1.0 - (highest[l] + margin_at(step, s)) / (s.candidate_energy * s.map_energy);
    }
}

// Every half pass runs before the first full pass, because the survivors are not known until then
// and may come from different registers. The grids can be shared by both passes since nothing in
// them is needed once a pass has written its results.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void both_passes(const cplx* const* candidates,
                                                       const cplx* const* maps, int count,
                                                       int harmonics,
                                                       const harmonic_grid_fft& half_fft,
                                                       const harmonic_grid_fft& full_fft,
                                                       double limit, const lane_buffers& at,
                                                       half_grid_bound* out, double* full_power) {
    // The map harmonics come from all over the catalogue: the next
    // register's are asked for while this one's are worked on.
    const std::size_t bytes = 2 * static_cast<std::size_t>(harmonics) * sizeof(cplx);
    // One request for every 64 bytes, a cache line on x86-64. The test against count keeps maps
    // from being read past its end; the requests are only hints and change no result.
    const auto prefetch = [&](int from, int to) {
        for (int f = from; f < to && f < count; ++f)
            for (std::size_t b = 0; b < bytes; b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(maps[f]) + b);
    };
    prefetch(0, static_cast<int>(W));
    for (int first = 0; first < count; first += static_cast<int>(W)) {
        prefetch(first + static_cast<int>(W), first + 2 * static_cast<int>(W));
        half_pass<V, W>(candidates, maps, count, first, harmonics, half_fft, at, out);
    }
    int fit[W];
    int held = 0;
    // Runs one turn past the last fit to flush a register that is partly filled. With W = 4, count
    // = 10 and survivors 1, 3, 4, 7, 9, the first four go at f = 7, and at f = 10 fit 9 goes as 9,
    // 9, 9, 9 with held = 1.
    for (int f = 0; f <= count; ++f) {
        // A bound equal to the limit goes on to the full grid, and so does a NaN bound, since
        // neither is above the limit.
        if (f < count && (out[f].no_score || out[f].proven > limit)) continue;
        if (f < count) fit[held++] = f;
        if (held == static_cast<int>(W) || (f == count && held > 0)) {
            for (int l = held; l < static_cast<int>(W); ++l) fit[l] = fit[0];
            full_pass<V, W>(fit, held, harmonics, full_fft, at, out, full_power);
            held = 0;
        }
    }
}

void passes_one(const cplx* const* candidates, const cplx* const* maps, int count, int harmonics,
                const harmonic_grid_fft& half_fft, const harmonic_grid_fft& full_fft,
                double limit, const lane_buffers& at, half_grid_bound* out, double* full_power) {
    both_passes<double, 1>(candidates, maps, count, harmonics, half_fft, full_fft, limit, at, out,
                           full_power);
}

#if defined(FDMATCH_VECTOR_LANES)

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));

// Needs no target attribute, as SSE2 belongs to every x86-64 processor.
void passes_two(const cplx* const* candidates, const cplx* const* maps, int count, int harmonics,
                const harmonic_grid_fft& half_fft, const harmonic_grid_fft& full_fft,
                double limit, const lane_buffers& at, half_grid_bound* out, double* full_power) {
    both_passes<lanes2, 2>(candidates, maps, count, harmonics, half_fft, full_fft, limit, at, out,
                           full_power);
}

// The passes are always inlined, so their bodies are compiled here under the AVX2 target. A
// processor without AVX2 cannot run this, hence the check before the call in bound().
__attribute__((target("avx2"))) void passes_four(const cplx* const* candidates,
                                                 const cplx* const* maps, int count,
                                                 int harmonics, const harmonic_grid_fft& half_fft,
                                                 const harmonic_grid_fft& full_fft, double limit,
                                                 const lane_buffers& at, half_grid_bound* out,
                                                 double* full_power) {
    both_passes<lanes4, 4>(candidates, maps, count, harmonics, half_fft, full_fft, limit, at, out,
                           full_power);
}

#endif

}  // namespace

phase_bound_lanes::phase_bound_lanes(int harmonics) : harmonics_(harmonics) {}

// Takes only the two transforms from the workspace, which must be made for the same harmonic
// count; the grids, products and sums live in this object's own storage, so one object cannot
// serve two threads at once.
void phase_bound_lanes::bound(const cplx* const* candidates, const cplx* const* maps, int count,
                              const phase_fit_workspace& workspace, double limit,
                              half_grid_bound* out, double* full_power, lane_width width) {
    // A negative count would become a huge size in the casts below.
    if (count <= 0) return;
    const harmonic_grid_fft& half_fft = workspace.coarse_fft_;
    const harmonic_grid_fft& full_fft = workspace.fft_;
    // Sized for the full grid at FIT_LANES lanes, which must be no fewer than the widest W, four.
    // The half grid uses the front of the same room.
    const std::size_t grid = full_fft.length() * FIT_LANES;
    const std::size_t products = 2 * static_cast<std::size_t>(harmonics_) * static_cast<std::size_t>(count);
    // Storage only grows, so a later call of the same or smaller size allocates nothing. Growing
    // may move it, so the pointers are taken afterwards.
    if (storage_.size() < 2 * grid + 2 * products) storage_.resize(2 * grid + 2 * products);
    if (sums_.size() < static_cast<std::size_t>(count)) sums_.resize(static_cast<std::size_t>(count));
    // With grid = 4096 and products = 512 the four parts start at 0, 4096, 8192 and 8704, and end
    // at 9216.
    const lane_buffers at{storage_.data(), storage_.data() + grid, storage_.data() + 2 * grid,
                          storage_.data() + 2 * grid + products, sums_.data()};
#if defined(FDMATCH_VECTOR_LANES)
    // A request for four lanes on a processor without AVX2 falls through to two, with the same
    // bits.
    if (width == lane_width::four && runs_lane_width(lane_width::four))
        passes_four(candidates, maps, count, harmonics_, half_fft, full_fft, limit, at, out, full_power);
    else if (width != lane_width::one)
        passes_two(candidates, maps, count, harmonics_, half_fft, full_fft, limit, at, out, full_power);
    else
        passes_one(candidates, maps, count, harmonics_, half_fft, full_fft, limit, at, out, full_power);
#else
    (void)width;
    passes_one(candidates, maps, count, harmonics_, half_fft, full_fft, limit, at, out, full_power);
#endif
}

}  // namespace fdmatch
