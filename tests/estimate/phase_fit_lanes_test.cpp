// The pruned grid transform, fit_harmonics over it and the half-grid bound
// of several fits at once, each against the fit as first written (the
// literal twin), to the bit, on inputs of every kind the search can meet.
#include "estimate/phase_fit_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "literal_phase_fit.h"

namespace {

using cplx = std::complex<double>;
using fdmatch::lane_width;

// Feeds the same inputs to the fast fit code and to its literal twin and requires equal results.
// make_pair builds coefficient sets of a chosen kind, from ordinary random ones to NaNs,
// infinities and extreme sizes. The first test compares the grid transforms, the second the
// complete fits under each limit, and the third computes bounds for several fits at once and lets
// fit_from_bound turn each into a result that the twin must match. The generators have fixed
// seeds, so the draws depend on the order of the loops and of the calls to make_pair.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// NaNs alike, everything else to the bit.
bool same_bits(double a, double b) {
    // NaNs may differ in sign or payload from one order of operations to another, so the byte
    // comparison below would be too strict for them.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Unlike ==, this tells 0.0 from -0.0, so a fit that returns the other zero fails.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A fit that gave up has NaN in phase and ratio, so it matches only a twin that gave up or had no
// score as well, and with the same bound in score.
bool same_fit(const literal_fit::phase_fit& a, const fdmatch::phase_fit& b) {
    return same_bits(a.score, b.score) && same_bits(a.phase, b.phase) &&
           same_bits(a.ratio.real(), b.ratio.real()) && same_bits(a.ratio.imag(), b.ratio.imag());
}

// Failure messages print a kind as its number, counted from 0 for smooth to 9 for tiny, so
// reordering these changes what a message means.
enum class kind {
    smooth,         // decaying random harmonics
    flat,           // equal weights
    moved_copy,     // the map an exact similarity of the candidate
    one_harmonic,   // |H| constant: every grid point ties
    small_integers, // many exact ties on the grid
    no_energy,      // a map of zeros
    a_nan,
    an_infinity,
    huge,           // products near overflow
    tiny,           // products in the subnormals
};

// Each set holds 2 * harmonics values: +k at index k - 1 and -k at index harmonics + k - 1.
struct pair_of_sets {
    std::vector<cplx> candidate, map;
};

// Fills both sets with random values first, then lets the switch overwrite or scale them for the
// special kinds. harmonics must be at least 1, because it is used as a divisor and width bounds
// the random index.
pair_of_sets make_pair(std::mt19937& random, kind what, int harmonics) {
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(-2, 2);
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics);
    pair_of_sets p{std::vector<cplx>(width), std::vector<cplx>(width)};
    for (std::size_t j = 0; j < width; ++j) {
        // The harmonic number starts again in the second half: with 3 harmonics, index 1 and index
        // 4 both give n = 2, so +2 and -2 get the same weight.
        const double n = static_cast<double>(j % static_cast<std::size_t>(harmonics) + 1);
        const double weight = what == kind::smooth ? 1 / n : 1.0;
        p.candidate[j] = weight * cplx(normal(random), normal(random));
        p.map[j] = weight * cplx(normal(random), normal(random));
        if (what == kind::small_integers) {
            p.candidate[j] = cplx(small(random), small(random));
            p.map[j] = cplx(small(random), small(random));
        }
    }
    // May fall in either half, so the special value lands on positive and negative harmonics
    // alike.
    const std::size_t any = static_cast<std::size_t>(random() % width);
    switch (what) {
    case kind::moved_copy:
        // Harmonics +n and -n turn by opposite angles, n * 1.1 and -n * 1.1, as a shift of phase
        // does, and share one factor. One phase then lines up all products, so the explained share
        // is 1 up to rounding and the score lies at or near its clamp at 0.
        for (int k = 0; k < harmonics; ++k) {
            const double n = k + 1;
            const cplx ratio(0.8, -0.3);
            p.map[static_cast<std::size_t>(k)] =
                ratio * std::polar(1.0, n * 1.1) * p.candidate[static_cast<std::size_t>(k)];
            p.map[static_cast<std::size_t>(harmonics + k)] =
                ratio * std::polar(1.0, -n * 1.1) * p.candidate[static_cast<std::size_t>(harmonics + k)];
        }
        break;
    case kind::one_harmonic:
        // Leaves a single nonzero product. Turning it does not change its size, so rounding and
        // the tie rule alone decide which grid points become peaks.
        for (std::size_t j = 0; j < width; ++j)
            if (j != any) p.map[j] = 0;
        break;
    case kind::no_energy:
        for (cplx& z : p.map) z = 0;
        break;
    case kind::a_nan:
        // One NaN makes the map's energy NaN, so the expected fit is NaN in every field, whatever
        // the limit.
        p.map[any] = cplx(nan, 1);
        break;
    case kind::an_infinity:
        // Makes the candidate's energy infinite, which the twin turns away before any transform.
        p.candidate[any] = cplx(1, -inf);
        break;
    case kind::huge:
        // Squares come to around 1e305, so each energy stays finite and passes the first check,
        // but the product of the two energies overflows. The twin then goes through both grids and
        // the polishing before it returns NaN.
        for (cplx& z : p.candidate) z *= 3e152;
        for (cplx& z : p.map) z *= 2e152;
        break;
    case kind::tiny:
        // Squares come to around 1e-320, which is subnormal yet above zero. The product of two
        // such energies underflows to 0, so the final quotient is not finite.
        for (cplx& z : p.candidate) z *= 1e-160;
        for (cplx& z : p.map) z *= 1e-160;
        break;
    default:
        break;
    }
    return p;
}

constexpr kind KINDS[] = {kind::smooth,         kind::flat,      kind::moved_copy,
                          kind::one_harmonic,   kind::small_integers, kind::no_energy,
                          kind::a_nan,          kind::an_infinity, kind::huge,
                          kind::tiny};
// The twin's full grids for these are 256, 128, 256, 32 and 16 points. 20 and 3 are not powers of
// two, so their grids are rounded up, and 1 meets the minimum length.
constexpr int HARMONICS[] = {32, 16, 20, 3, 1};
// Limits as the search passes them: none, then tighter and tighter; the
// last makes every fit give up at the first grid with its proven bound.
constexpr double LIMITS[] = {2.0, 1.0, 0.9, 0.5, 0.1, 0.01, 1e-6, -1e300};

TEST(pruned_grid_transform, equals_the_dense_transform_with_its_bit_reversal) {
    std::mt19937 random(11);
    std::normal_distribution<double> normal;
    for (int harmonics : {1, 2, 3, 16, 20, 32, 64})
        for (std::size_t length = 16; length <= 1024; length *= 2) {
            // At this length or below, +k and -k would meet in one slot. With 16 harmonics and
            // length 32, both +16 and -16 fall on index 16, so 64 is the first length tested.
            if (length <= 2 * static_cast<std::size_t>(harmonics)) continue;
            const fdmatch::harmonic_grid_fft pruned(length, harmonics);
            const literal_fit::small_fft dense(length);
            for (int trial = 0; trial < 4; ++trial) {
                std::vector<cplx> products(2 * static_cast<std::size_t>(harmonics));
                for (cplx& z : products) z = cplx(normal(random), normal(random));
                // Trials 0 and 1 stay finite. This one and the next put a single infinity or NaN
                // among the products, to see that it spreads to the same outputs in both
                // transforms.
                if (trial == 2) products[random() % products.size()] = cplx(inf, 0);
                if (trial == 3) products[random() % products.size()] = cplx(0, nan);
                std::vector<double> real(length, 0.0), imag(length, 0.0);
                // The dense transform needs its input laid out on the grid, with zeros between.
                // The pruned one takes the packed products as they are.
                for (int k = 0; k < harmonics; ++k) {
                    const std::size_t plus = static_cast<std::size_t>(k + 1);
                    real[plus] += products[static_cast<std::size_t>(k)].real();
                    imag[plus] += products[static_cast<std::size_t>(k)].imag();
                    real[length - plus] += products[static_cast<std::size_t>(harmonics + k)].real();
                    imag[length - plus] += products[static_cast<std::size_t>(harmonics + k)].imag();
                }
                dense.forward(real.data(), imag.data());
                // Garbage where the harmonics do not go: it must never be read.
                std::vector<double> got_real(length, 12345.0), got_imag(length, -777.0);
                pruned.forward(products.data(), got_real.data(), got_imag.data());
                for (std::size_t j = 0; j < length; ++j) {
                    // Zeros may differ in sign, which no sum, product or square can see.
                    const bool same = (real[j] == got_real[j] || (std::isnan(real[j]) && std::isnan(got_real[j]))) &&
                                      (imag[j] == got_imag[j] || (std::isnan(imag[j]) && std::isnan(got_imag[j])));
                    ASSERT_TRUE(same) << "length " << length << " harmonics " << harmonics << " trial "
                                      << trial << " index " << j;
                }
            }
        }
}

TEST(phase_fit_against_its_twin, gives_the_same_bits_on_every_kind_of_input) {
    std::mt19937 random(2026);
    for (int harmonics : HARMONICS) {
        // Both workspaces live through all kinds, trials and limits of one harmonic count, so
        // anything a fit leaves behind and a later one wrongly reads would show as a mismatch.
        fdmatch::phase_fit_workspace workspace(harmonics);
        literal_fit::phase_fit_workspace twin_workspace(harmonics);
        for (kind what : KINDS)
            for (int trial = 0; trial < 40; ++trial) {
                const pair_of_sets p = make_pair(random, what, harmonics);
                // The same pair runs under every limit, so the three ways out (half grid, full
                // grid, complete fit) are compared on equal data.
                for (double limit : LIMITS) {
                    const literal_fit::phase_fit want = literal_fit::fit_harmonics(
                        p.candidate.data(), p.map.data(), harmonics, twin_workspace, limit);
                    const fdmatch::phase_fit got = fdmatch::fit_harmonics(
                        p.candidate.data(), p.map.data(), harmonics, workspace, limit);
                    ASSERT_TRUE(same_fit(want, got))
                        << "harmonics " << harmonics << " kind " << static_cast<int>(what) << " trial "
                        << trial << " limit " << limit << ": " << want.score << " " << got.score;
                }
            }
    }
}

// Leaves out widths that this build or processor cannot run, so the test covers fewer widths there
// instead of failing.
std::vector<lane_width> widths_this_build_runs() {
    std::vector<lane_width> widths;
    for (lane_width w : {lane_width::one, lane_width::two, lane_width::four})
        if (fdmatch::runs_lane_width(w)) widths.push_back(w);
    return widths;
}

// What the search makes of a bound: the fit's result, taken from the bound
// where it proves enough, else from the fit started at the full grid.
fdmatch::phase_fit fit_from_bound(const fdmatch::half_grid_bound& b, const double* power,
                                  const pair_of_sets& p, int harmonics,
                                  fdmatch::phase_fit_workspace& workspace, double limit) {
    // These checks keep the order of the twin's exits: no score, then the half grid, then the full
    // grid. Another order could return the other grid's bound, which has different bits.
    if (b.no_score) return {nan, nan, cplx(nan, nan)};
    // The twin tries its half grid only for limits below 1, so a half-grid bound may not decide
    // anything above that.
    if (limit < 1 && b.proven > limit) return {b.proven, nan, cplx(nan, nan)};
    // The twin's full-grid exit has no such condition, so none is added here. The full bound
    // counts only if the batch computed it.
    if (b.full_grid && b.full_proven > limit) return {b.full_proven, nan, cplx(nan, nan)};
    // The stored powers go along only when the batch filled them for this fit; otherwise a null
    // pointer is passed.
    return fdmatch::fit_harmonics(p.candidate.data(), p.map.data(), harmonics, workspace, limit, true,
                                  b.full_grid ? power : nullptr);
}

TEST(half_grid_bound_lanes, give_each_fit_its_result_on_every_width_and_lane_count) {
    std::mt19937 random(77);
    for (int harmonics : HARMONICS) {
        fdmatch::phase_fit_workspace workspace(harmonics);
        literal_fit::phase_fit_workspace twin_workspace(harmonics);
        fdmatch::phase_bound_lanes lanes(harmonics);
        // The 120 rounds take each of the 8 limits 15 times as the batch limit, while the number
        // of lanes in use runs from 1 to FIT_LANES and starts again.
        for (int round = 0; round < 120; ++round) {
            // Lanes of mixed kinds, so that a lane's NaN or overflow stays in it.
            const int count = 1 + round % fdmatch::FIT_LANES;
            std::vector<pair_of_sets> pairs;
            // Only the first count entries are set. They point into pairs, which therefore has to
            // outlive the calls to bound.
            const cplx* candidates[fdmatch::FIT_LANES];
            const cplx* maps[fdmatch::FIT_LANES];
            for (int l = 0; l < count; ++l) {
                pairs.push_back(make_pair(random, KINDS[random() % std::size(KINDS)], harmonics));
            }
            for (int l = 0; l < count; ++l) {
                candidates[l] = pairs[static_cast<std::size_t>(l)].candidate.data();
                maps[l] = pairs[static_cast<std::size_t>(l)].map.data();
            }
            // The limit that decides whether the full grid is taken too: a
            // search's passes its fits only lower ones, this test every one.
            const double batch_limit = LIMITS[static_cast<std::size_t>(round) % std::size(LIMITS)];
            for (lane_width width : widths_this_build_runs()) {
                fdmatch::half_grid_bound bounds[fdmatch::FIT_LANES];
                // One block with a row of full-grid length per lane: lane l starts at l times that
                // length, and the lookup below must use the same spacing.
                std::vector<double> powers(fdmatch::FIT_LANES * workspace.full_grid_length());
                lanes.bound(candidates, maps, count, workspace, batch_limit, bounds, powers.data(), width);
                // Every limit is tried against bounds made with the single batch_limit, including
                // looser and tighter ones. In round 3, for example, bounds made at 0.5 must still
                // lead to the twin's result at 2.0 and at 0.01.
                for (int l = 0; l < count; ++l)
                    for (double limit : LIMITS) {
                        const pair_of_sets& p = pairs[static_cast<std::size_t>(l)];
                        const literal_fit::phase_fit want = literal_fit::fit_harmonics(
                            p.candidate.data(), p.map.data(), harmonics, twin_workspace, limit);
                        const fdmatch::phase_fit got =
                            fit_from_bound(bounds[l], powers.data() + static_cast<std::size_t>(l) * workspace.full_grid_length(),
                                           p, harmonics, workspace, limit);
                        ASSERT_TRUE(same_fit(want, got))
                            << "harmonics " << harmonics << " round " << round << " lane " << l
                            << " width " << static_cast<int>(width) << " limit " << limit << ": "
                            << want.score << " " << got.score;
                    }
            }
        }
    }
}

}  // namespace
