// Where a partial candidate's true map outline drops out of the re-ranking:
// each candidate goes through the stages ranked_shortlist takes it through
// (the adaptive Fourier pool, its coarse alignment, the full alignment of
// the coarse choice and of the entries passed over, their refinement), and
// the probe counts, per scenario, the wrong answers by the first stage its
// true map outline failed at:
//
//   pool      not in the adaptive Fourier pool;
//   coarse    in the pool, but past the entries the coarse order aligns;
//   refine    aligned, but not within REFINE_WITHIN of the closest, so not
//             refined;
//   beaten    refined, and another map outline refined closer;
//   noisy     the candidate takes the noisy path (Fourier order only).
//
// For the misses of the first three it also refines the true map outline
// from its own Fourier fit and says whether that would have won: the share
// a better choice of what to refine could recover. `--misses` lists each
// miss with its stage on standard error.
//
//   cut_probe [--candidates N] [--only TEXT] [--threads N] [--misses] SET[:LIMIT]...
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "catalog/candidate_search.h"
#include "catalog/outline_alignment.h"
#include "common/executor.h"
#include "identification/identification_scenario.h"
#include "identification/outline_set_file.h"

namespace {

// The order is shared with STAGE_NAMES and the tallies in main. RIGHT must stay first and STAGES
// last, since main prints the misses by looping from POOL up to STAGES.
enum stage { RIGHT, POOL, COARSE, REFINE, BEATEN, NOISY, STAGES };
const char* const STAGE_NAMES[STAGES] = {"right", "pool", "coarse", "refine", "beaten", "noisy"};

// What probe found out about one candidate. Distances stay NaN where the true map outline did not
// get far enough to have one, and the noisy path leaves everything but where and answer at its
// default.
struct verdict {
    stage where = RIGHT;
    bool recoverable = false;  // the true map outline, refined from its own fit, wins
    std::size_t answer = 0;
    // Zero-based ranks. When the true map outline is not found, fourier_rank equals the length of
    // the Fourier list and coarse_rank equals the pool size, so a rank at or past the size means
    // absent.
    std::size_t fourier_rank = 0, pool_size = 0, coarse_rank = 0;
    double truth_distance = NAN, answer_distance = NAN, truth_coarse = NAN, best_coarse = NAN;
    // One answer and one time per entry of SELECTIONS, in that order, or both empty on the noisy
    // path; main tests the size to tell the two apart.
    std::vector<std::size_t> variant_answers;
    std::vector<double> variant_seconds;
};

// A choice of what the re-ranking refines: the `considered` best of the
// coarse order are carried on by a sliding fit at `stride` for `rounds`,
// and the `chosen` closest after it aligned in full and refined.
struct selection {
    std::size_t considered, stride;
    int rounds;
    std::size_t chosen;
};
// The first entry slides 16 and chooses 16 with no refining rounds, so its slide drops nothing and
// it serves as the plain coarse order for comparison with the others.
const std::vector<selection> SELECTIONS = {{16, 2, 0, 16}, {32, 2, 4, 16}, {64, 2, 4, 16}, {64, 2, 8, 16},
                                           {64, 4, 4, 16}, {64, 4, 8, 16}, {128, 4, 4, 16}, {64, 2, 4, 8}, {32, 2, 8, 8}};

using fdmatch::shortlist_entry;

// The distance left by a cut-down alignment from the entry's Fourier ratio. Only distances taken
// with the same rounds and stride rank fairly against each other.
double coarse_of(const fdmatch::map_catalogue& maps, const fdmatch::shape_descriptor& candidate,
                 const shortlist_entry& e, fdmatch::search_workspace& w, int rounds, std::size_t stride) {
    return fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, w.map_ring), e.ratio, e.mirrored, rounds,
                                stride)
        .distance;
}

// The distance ranked_shortlist's alignment and refinement give one entry.
double settled(const fdmatch::map_catalogue& maps, const fdmatch::shape_descriptor& candidate,
               const shortlist_entry& e, fdmatch::search_workspace& w, bool refine) {
    const auto& ring = maps.ring(e.level, e.map, w.map_ring);
    const fdmatch::ring_alignment a = fdmatch::align_rings(candidate.ring, ring, e.ratio, e.mirrored);
    if (!refine) return a.distance;
    return fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, w.map_ring), a.ratio, a.shift,
                                     e.mirrored)
        .distance;
}

// Repeats the re-ranking stage by stage while remembering where the true map outline stands. Three
// levels of index are in play: all is in Fourier order, order holds distances with positions in
// all, and picked holds positions in order. An entry that was aligned is therefore reached as
// all[order[picked[i]].second].
verdict probe(const fdmatch::map_catalogue& maps, const fdmatch::shape_descriptor& candidate, std::size_t truth,
              const fdmatch::match_options& options, fdmatch::search_workspace& w) {
    verdict v;
    const std::size_t wanted = std::max<std::size_t>(options.shortlist, 2);
    const std::size_t cap = std::max(options.shortlist_reach, wanted);
    if (1.0 - candidate.energy > fdmatch::NOISY_ENERGY_SHARE) {
        const auto entries = fdmatch::fourier_shortlist(maps, candidate, options, w, false, nullptr, wanted);
        // With no entries the answer is maps.size(), an index no map has, so it cannot be mistaken
        // for the truth.
        v.answer = entries.empty() ? maps.size() : entries[0].map;
        v.where = v.answer == truth ? RIGHT : NOISY;
        return v;
    }
    // Fetched once and longer than the pool usually needs. Each pool size below is then a prefix
    // of this list, and the rank of a true map outline left out of the pool can still be reported.
    const std::vector<shortlist_entry> all = fdmatch::fourier_shortlist(
        maps, candidate, options, w, false, nullptr, std::max<std::size_t>(fdmatch::PARTIAL_REACH * cap, 1024));
    v.fourier_rank = all.size();
    for (std::size_t j = 0; j < all.size(); ++j)
        if (all[j].map == truth) v.fourier_rank = j;
    // The adaptive pool, grown as grown_pool grows it.
    std::size_t reach = cap, keep = std::min(reach, std::max<std::size_t>(fdmatch::POOL_PER_ENTRY * wanted, 2));
    int rounds = fdmatch::COARSE_ROUNDS;
    std::size_t stride = fdmatch::COARSE_STRIDE;
    std::vector<double> coarse;
    for (;;) {
        const std::size_t size = std::min(keep, all.size());
        // coarse[j] always belongs to all[j]. The pool only grows, so the scores of earlier passes
        // are kept and just the new tail is measured, unless they were cleared below.
        coarse.resize(std::min(coarse.size(), size));
        for (std::size_t j = coarse.size(); j < size; ++j)
            coarse.push_back(coarse_of(maps, candidate, all[j], w, rounds, stride));
        std::size_t closest = 0;
        for (std::size_t j = 1; j < size; ++j)
            if (coarse[j] < coarse[closest]) closest = j;
        const shortlist_entry& e = all[closest];
        // The closest entry is also aligned in full, and the smaller of the two distances sets the
        // bar that the pool has to prove itself against.
        const double best =
            std::min(coarse[closest], fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, w.map_ring), e.ratio,
                                                           e.mirrored)
                                          .distance);
        // Proven when the Fourier list has run out, or when the pool's last entry already has a
        // Fourier score above the bar. The bar goes with the square of the distance: halving best
        // cuts it to a quarter, so a close match ends the growth sooner.
        const bool proven = size < keep || all[size - 1].fourier_score > fdmatch::REACH_PER_SQUARED_DISTANCE * best * best;
        v.pool_size = size;
        if (proven) break;
        // The first time the reach is used up it is extended, with a wider stride, if the
        // candidate looks worth refining. A reach above cap shows that the extension has been
        // spent, and then the loop ends unproven.
        if (keep >= reach) {
            if (reach > cap || !fdmatch::worth_refining(candidate, best)) break;
            reach = fdmatch::PARTIAL_REACH * cap;
            stride = fdmatch::PARTIAL_COARSE_STRIDE;
        }
        // Doubling, cut off at the reach: from 32 with a reach of 100 the pool goes to 64 and then
        // 100.
        keep = std::min(reach, 2 * keep);
        // Happens on the first growth only, as rounds keeps its new value afterwards. Scores taken
        // with the earlier round count are dropped so that old and new entries are measured with
        // the same number of rounds.
        if (rounds != fdmatch::ADAPTIVE_COARSE_ROUNDS) {
            rounds = fdmatch::ADAPTIVE_COARSE_ROUNDS;
            coarse.clear();
        }
    }
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t j = 0; j < v.pool_size; ++j) order.emplace_back(coarse[j], j);
    // Only the distance is compared, and the sort is stable, so equal distances stay in Fourier
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    v.best_coarse = order[0].first;
    v.coarse_rank = v.pool_size;
    for (std::size_t r = 0; r < order.size(); ++r)
        if (all[order[r].second].map == truth) {
            v.coarse_rank = r;
            v.truth_coarse = order[r].first;
        }
    // Full alignment of the chosen, then (when worth it) of those the
    // sliding fit picks among the ones passed over, as the re-ranking does.
    const std::size_t chosen = std::min(wanted, order.size());
    std::vector<std::size_t> picked;  // positions in `order`
    // Parallel to picked: fits[i] is the full alignment of the entry at picked[i]. align_at adds
    // to both and keeps least up to date, so entries should be added through it alone.
    std::vector<fdmatch::ring_alignment> fits;
    double least = std::numeric_limits<double>::infinity();
    const auto align_at = [&](std::size_t r) {
        const auto& e = all[order[r].second];
        picked.push_back(r);
        fits.push_back(fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, w.map_ring), e.ratio, e.mirrored));
        least = std::min(least, fits.back().distance);
    };
    for (std::size_t r = 0; r < chosen; ++r) align_at(r);
    // Decided from the first batch alone, before the passed-over entries are aligned. The
    // threshold for refining further down uses least after both batches, which may be smaller.
    const bool refining = fdmatch::worth_refining(candidate, least);
    const std::size_t passed_end = std::min(order.size(), fdmatch::SLIDE_PER_ENTRY * wanted);
    // How many passed-over entries get a full alignment: at most REFINE_MORE per wanted entry, and
    // no more than there are between chosen and passed_end.
    const std::size_t more = passed_end > chosen ? std::min(passed_end - chosen, fdmatch::REFINE_MORE * wanted) : 0;
    if (refining && more > 0) {
        std::vector<std::pair<double, std::size_t>> slid;
        for (std::size_t r = chosen; r < passed_end; ++r) {
            // The first `more` entries are slid whatever their coarse distance, which guarantees
            // that slid[0] to slid[more - 1] exist below. After that, sliding goes on only while
            // the coarse distance is within SLIDE_WITHIN of the best; as order is sorted, the
            // first one outside ends the loop.
            if (r - chosen >= more && !(order[r].first <= fdmatch::SLIDE_WITHIN * order[0].first)) break;
            const auto& e = all[order[r].second];
            const auto& ring = maps.ring(e.level, e.map, w.map_ring);
            const fdmatch::ring_alignment a =
                fdmatch::align_rings(candidate.ring, ring, e.ratio, e.mirrored, 1, fdmatch::SLIDE_STRIDE);
            slid.emplace_back(fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, w.map_ring), a.ratio,
                                                        a.shift, e.mirrored, fdmatch::SLIDE_ROUNDS, fdmatch::SLIDE_STRIDE)
                                  .distance,
                              r);
        }
        std::stable_sort(slid.begin(), slid.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t j = 0; j < more; ++j) align_at(slid[j].second);
    }
    const std::size_t end = picked.size();
    std::vector<double> d(end);
    bool truth_refined = false, truth_aligned = false;
    for (std::size_t i = 0; i < end; ++i) {
        // An entry that is not refined keeps its full alignment distance and still competes for
        // the win.
        d[i] = fits[i].distance;
        const auto& e = all[order[picked[i]].second];
        if (e.map == truth) truth_aligned = true;
        if (refining && fits[i].distance < fdmatch::REFINE_WITHIN * least) {
            const auto& ring = maps.ring(e.level, e.map, w.map_ring);
            d[i] = fdmatch::refine_alignment(candidate.ring, ring, fits[i].ratio, fits[i].shift, e.mirrored).distance;
            // A refinement can settle in a nearby pose that is not the best, so it is tried again
            // from the full fit turned a little each way. The turned start is first followed at
            // the wide stride, and the costly full refinement runs only if that already beats the
            // distance in hand.
            for (const double turn : {fdmatch::TURNED_START, -fdmatch::TURNED_START}) {
                const fdmatch::ring_alignment a = fdmatch::align_rings(
                    candidate.ring, ring, fits[i].ratio * std::polar(1.0, turn), e.mirrored, 1, fdmatch::SLIDE_STRIDE);
                const fdmatch::ring_alignment cheap = fdmatch::refine_alignment(
                    candidate.ring, ring, a.ratio, a.shift, e.mirrored, fdmatch::SLIDE_ROUNDS, fdmatch::SLIDE_STRIDE);
                if (!(cheap.distance < d[i])) continue;
                // The full refinement may end farther away than the cheap one promised, so the
                // smaller distance is kept.
                d[i] = std::min(
                    d[i], fdmatch::refine_alignment(candidate.ring, ring, cheap.ratio, cheap.shift, e.mirrored).distance);
            }
            if (e.map == truth) truth_refined = true;
        }
    }
    // The least distance wins, and equal distances go to the lower map index, so the answer does
    // not hang on the order in which entries were picked.
    std::size_t win = 0;
    for (std::size_t i = 1; i < end; ++i)
        if (d[i] < d[win] || (d[i] == d[win] && all[order[picked[i]].second].map < all[order[picked[win]].second].map))
            win = i;
    v.answer = all[order[picked[win]].second].map;
    // Each selection starts again from the same pool and coarse order, and changes nothing in the
    // verdict but its variant lists. None of them can recover a true map outline that the pool
    // left out.
    for (const selection& sel : SELECTIONS) {
        // The clock covers the slide, the full alignments and the refinements of this selection,
        // but not the growth of the pool, which they all share.
        const auto start = std::chrono::steady_clock::now();
        const std::size_t considered = std::min(sel.considered, order.size());
        std::vector<std::pair<double, std::size_t>> slid;
        for (std::size_t r = 0; r < considered; ++r) {
            const auto& e = all[order[r].second];
            const auto& ring = maps.ring(e.level, e.map, w.map_ring);
            fdmatch::ring_alignment a =
                fdmatch::align_rings(candidate.ring, ring, e.ratio, e.mirrored, 1, sel.stride);
            if (sel.rounds > 0)
                a = fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, w.map_ring), a.ratio, a.shift,
                                              e.mirrored, sel.rounds, sel.stride);
            // The second member here is a position in all, unlike the earlier slid list, which
            // held positions in order.
            slid.emplace_back(a.distance, order[r].second);
        }
        std::stable_sort(slid.begin(), slid.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        slid.resize(std::min(slid.size(), sel.chosen));
        std::vector<fdmatch::ring_alignment> full(slid.size());
        double closest = std::numeric_limits<double>::infinity();
        for (std::size_t r = 0; r < slid.size(); ++r) {
            const auto& e = all[slid[r].second];
            full[r] = fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, w.map_ring), e.ratio, e.mirrored);
            // The least full distance has to be known before any entry is refined, hence two
            // loops: the next one measures each entry against the final value.
            closest = std::min(closest, full[r].distance);
        }
        std::size_t best_map = maps.size();
        double best_d = std::numeric_limits<double>::infinity();
        for (std::size_t r = 0; r < slid.size(); ++r) {
            const auto& e = all[slid[r].second];
            double dist = full[r].distance;
            // Refines from the aligned pose only, without the turned starts used above, so a
            // selection can differ from the probe's own answer even when both align the same
            // entries.
            if (fdmatch::worth_refining(candidate, closest) && dist < fdmatch::REFINE_WITHIN * closest)
                dist = fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, w.map_ring), full[r].ratio,
                                              full[r].shift, e.mirrored)
                        .distance;
            if (dist < best_d || (dist == best_d && e.map < best_map)) {
                best_d = dist;
                best_map = e.map;
            }
        }
        v.variant_answers.push_back(best_map);
        v.variant_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    v.answer_distance = d[win];
    for (std::size_t i = 0; i < end; ++i)
        if (all[order[picked[i]].second].map == truth) v.truth_distance = d[i];
    if (v.answer == truth) return v;
    // The tests run in stage order, so the first stage failed is the one recorded. If refining was
    // off for this candidate, an aligned true map outline that did not win counts as beaten.
    if (v.fourier_rank >= v.pool_size) v.where = POOL;
    else if (!truth_aligned) v.where = COARSE;
    else if (!truth_refined && refining) v.where = REFINE;
    else v.where = BEATEN;
    // Possible only while the true map outline is somewhere in the long Fourier list, since its
    // own fit is the starting pose. It counts as recoverable when it would settle strictly closer
    // than the answer given.
    if (v.where != BEATEN && v.fourier_rank < all.size())
        v.recoverable = settled(maps, candidate, all[v.fourier_rank], w, true) < v.answer_distance;
    // For a true map outline that was never aligned, the settled distance is reported; one that
    // was aligned but not refined keeps its aligned distance.
    if (v.where != BEATEN && v.fourier_rank < all.size() && std::isnan(v.truth_distance))
        v.truth_distance = settled(maps, candidate, all[v.fourier_rank], w, true);
    return v;
}

// The true map outline's rank, over every map outline of the catalogue,
// by each of a few coarse measures taken from its Fourier fit.
struct coarse_measure {
    // A negative rounds means no alignment at all: the entry's position in the Fourier list serves
    // as its distance.
    const char* name;
    int rounds;
    std::size_t stride;
};
constexpr coarse_measure MEASURES[] = {{"fourier", -1, 0}, {"stride 2, 1 round", 1, 2}, {"stride 2, 0 rounds", 0, 2},
                                       {"stride 4, 1 round", 1, 4}, {"stride 4, 2 rounds", 2, 4}, {"full, 4 rounds", 4, 1}};
constexpr std::size_t MEASURE_COUNT = sizeof(MEASURES) / sizeof(MEASURES[0]);

// Fits the whole catalogue instead of a pool, then counts for each measure how many maps come
// strictly closer than the true one. Distances 0.1, 0.2, 0.2 and 0.3 with the truth at 0.2 give
// rank 1, so ties do not count against it.
std::array<std::size_t, MEASURE_COUNT> ranks_over_all(const fdmatch::map_catalogue& maps,
                                                      const fdmatch::shape_descriptor& candidate, std::size_t truth,
                                                      const fdmatch::match_options& options,
                                                      fdmatch::search_workspace& w) {
    const auto all = fdmatch::fourier_shortlist(maps, candidate, options, w, true, nullptr, maps.size());
    std::array<std::size_t, MEASURE_COUNT> ranks{};
    for (std::size_t m = 0; m < MEASURE_COUNT; ++m) {
        std::vector<double> d(all.size());
        double truth_d = NAN;
        for (std::size_t j = 0; j < all.size(); ++j) {
            const auto& e = all[j];
            d[j] = MEASURES[m].rounds < 0 ? static_cast<double>(j)
                                          : fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, w.map_ring),
                                                                 e.ratio, e.mirrored, MEASURES[m].rounds,
                                                                 MEASURES[m].stride)
                                                .distance;
            if (e.map == truth) truth_d = d[j];
        }
        std::size_t rank = 0;
        for (double x : d)
            if (x < truth_d) ++rank;
        // Every comparison with NaN is false and would leave rank at 0, the best possible, so a
        // true map outline missing from the list is given the last rank explicitly.
        ranks[m] = std::isnan(truth_d) ? all.size() : rank;
    }
    return ranks;
}

// How far the candidate's samples off its longest edge (the chord that
// closes a cut) lie from `map` under map ~ ratio * candidate + shift: the
// q90 and the largest distance, in units of the map's size. A candidate
// that lies on two map outlines alike within the distance its own
// sampling leaves on its true one is one no measure can decide.
struct spread_of {
    // The defaults stand for no pose at all: an infinite largest distance is never consistent, and
    // every_fit can start from it, as a pose with a finite spread beats it.
    double q90 = NAN, largest = INFINITY;
    int runs = 0;  // runs of the map's samples farther than the tolerance from the candidate off its chord
};
constexpr double CONSISTENT_WITHIN = 0.02;

// Measures agreement in both directions. Each candidate sample off the chord is placed on the map
// and its distance to the nearest map edge taken; then each map sample is checked for a candidate
// edge nearby, and the uncovered stretches are counted as runs.
spread_of off_chord_spread(const fdmatch::shape_descriptor& candidate,
                                           const std::vector<std::complex<float>>& map, std::complex<double> ratio,
                                           std::complex<double> shift, bool mirrored) {
    using cplx = std::complex<double>;
    const auto& outline = candidate.outline;
    std::size_t longest = 0;
    double length = -1;
    for (std::size_t j = 0; j < outline.size(); ++j) {
        const double l = std::abs(outline[(j + 1) % outline.size()] - outline[j]);
        if (l > length) {
            length = l;
            longest = j;
        }
    }
    // Projects p on the edge and clamps to its ends. For p = (3, 1) and an edge from (0, 0) to (2,
    // 0), u is 1.5, clamped to 1, and the distance is to the end point, about 1.41. An edge of no
    // length measures to its one point.
    const auto segment_distance = [](cplx p, cplx a, cplx b) {
        const cplx d = b - a;
        const double dd = std::norm(d);
        double u = dd > 0 ? ((p - a).real() * d.real() + (p - a).imag() * d.imag()) / dd : 0;
        u = std::clamp(u, 0.0, 1.0);
        return std::abs(p - a - u * d);
    };
    const cplx ca = outline[longest], cb = outline[(longest + 1) % outline.size()];
    std::vector<double> d;
    std::vector<cplx> placed;
    std::vector<bool> on_chord;
    for (const auto& q : candidate.ring) {
        cplx p(q.real(), q.imag());
        // Tested before the sample is mirrored and placed, because the chord's ends are in the
        // candidate's own coordinates. The flags stay parallel to placed.
        on_chord.push_back(segment_distance(p, ca, cb) < 1e-4 * std::max(1.0, length));
        if (mirrored) p = std::conj(p);
        placed.push_back(ratio * p + shift);
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // The chord closes the cut and follows no part of the true outline, so its samples would
        // add distance even in the right pose.
        if (on_chord[i]) continue;
        const cplx moved = placed[i];
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < map.size(); ++j) {
            const cplx a(map[j].real(), map[j].imag());
            const cplx b(map[(j + 1) % map.size()].real(), map[(j + 1) % map.size()].imag());
            best = std::min(best, segment_distance(moved, a, b));
        }
        d.push_back(best);
    }
    spread_of out;
    // With every sample on the chord there is nothing to judge by, and the defaults mark the pose
    // as inconsistent.
    if (d.empty()) return out;
    std::sort(d.begin(), d.end());
    // With 64 samples this is index 57; the index stays below the size for any count above zero.
    out.q90 = d[d.size() * 9 / 10];
    out.largest = d.back();
    std::vector<bool> covered(map.size(), false);
    for (std::size_t j = 0; j < map.size(); ++j) {
        const cplx q(map[j].real(), map[j].imag());
        for (std::size_t i = 0; i < placed.size() && !covered[j]; ++i) {
            const std::size_t next = (i + 1) % placed.size();
            // An edge with either end on the chord is left out, so the chord cannot cover map
            // samples that the candidate really lacks.
            if (on_chord[i] || on_chord[next]) continue;
            if (segment_distance(q, placed[i], placed[next]) < CONSISTENT_WITHIN) covered[j] = true;
        }
    }
    // Counts the places where coverage stops, going round the ring: covered, covered, bare, bare,
    // covered, bare gives 2 runs. One cut removes one stretch, which is why a single run is still
    // accepted as consistent.
    for (std::size_t j = 0; j < map.size(); ++j)
        if (!covered[j] && covered[(j + map.size() - 1) % map.size()]) ++out.runs;
    return out;
}

struct fitted {
    std::size_t map;
    double distance;
    spread_of spread;
    int turn = 0;
};

// Every map outline aligned to the candidate from its own best Fourier fit,
// in full and refined, closest first.
std::vector<fitted> every_fit(const fdmatch::map_catalogue& maps, const fdmatch::shape_descriptor& candidate,
                              const fdmatch::match_options& options, fdmatch::search_workspace& w) {
    std::vector<fitted> out;
    for (const auto& e : fdmatch::fourier_shortlist(maps, candidate, options, w, true, nullptr, maps.size())) {
        // From the Fourier fit and turned by each twelfth of a turn: the
        // pose that leaves the candidate's samples closest to the outline.
        fitted best{e.map, NAN, {}};
        for (int turn = 0; turn < 12; ++turn) {
            // Turn 3 starts a quarter turn from the Fourier fit. Twelve starts spread over the
            // circle give the alignment a chance at poses that the Fourier fit points away from.
            const std::complex<double> start = e.ratio * std::polar(1.0, 2 * 3.14159265358979 * turn / 12);
            const auto& ring = maps.ring(e.level, e.map, w.map_ring);
            fdmatch::ring_alignment a = fdmatch::align_rings(candidate.ring, ring, start, e.mirrored);
            a = fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, w.map_ring), a.ratio, a.shift,
                                          e.mirrored, 64);
            const auto spread =
                off_chord_spread(candidate, maps.ring(e.level, e.map, w.map_ring), a.ratio, a.shift, e.mirrored);
            // Consistent poses first, then the least spread.
            const auto key = [](const spread_of& x) {
                // Pairs compare by their first member, and false sorts before true. A consistent
                // pose with a largest distance of 0.015 therefore beats one at 0.001 that leaves
                // three runs bare.
                return std::make_pair(!(x.largest <= CONSISTENT_WITHIN && x.runs <= 1), x.largest);
            };
            if (key(spread) < key(best.spread)) best = {e.map, a.distance, spread, turn};
        }
        out.push_back(best);
    }
    // The pose of each map was chosen by spread, but the list is ordered by alignment distance, so
    // its first entry need not have the least spread.
    std::sort(out.begin(), out.end(), [](const fitted& a, const fitted& b) { return a.distance < b.distance; });
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t least = 1000;
    std::string only;
    // The two flags beyond the listed usage add slow passes per scenario: --all ranks the true map
    // outline over the whole catalogue, and --ambiguity fits every map to every candidate.
    bool misses = false, over_all = false, ambiguity = false;
    int threads = 0;
    std::vector<std::string> sets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--candidates" && i + 1 < argc) least = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else if (arg == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (arg == "--misses") misses = true;
        else if (arg == "--all") over_all = true;
        else if (arg == "--ambiguity") ambiguity = true;
        else sets.push_back(arg);
    }
    const fdmatch::match_options options;
    for (const std::string& argument : sets) {
        const auto [path, limit] = fdmatch::parse_outline_set_argument(argument);
        const std::vector<fdmatch::outline> outlines = fdmatch::read_outline_set(path, limit);
        const std::size_t n = outlines.size();
        fdmatch::map_catalogue maps(options.harmonics);
        for (const auto& o : outlines) maps.add(o.points);
        const auto& scenarios = fdmatch::identification_scenarios();
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            if (!only.empty() && std::strstr(scenarios[k].name, only.c_str()) == nullptr) continue;
            const std::size_t rounds = (least + n - 1) / n;
            // Always a multiple of n, and candidate c is a copy of outline c % n. With 300
            // outlines and 1200 candidates, candidate 650 comes from outline 50.
            const std::size_t count = rounds * n;
            std::vector<verdict> verdicts(count);
            fdmatch::executor pool(threads);
            // One workspace per worker, picked by the worker number, so that no two items running
            // at once share scratch space.
            std::vector<fdmatch::search_workspace> spaces(static_cast<std::size_t>(pool.threads()),
                                                          fdmatch::search_workspace(options.harmonics));
            pool.for_each(static_cast<int>(count), [&](int item, int worker) {
                const std::size_t c = static_cast<std::size_t>(item);
                // Seeded by scenario and candidate, not by worker, so the results do not depend on
                // the thread count. The passes for --ambiguity and --all build their candidates
                // again from the same seed; all three places must change together or they would
                // judge different candidates.
                std::mt19937_64 rng(fdmatch::mixed_seed(20261223, k, c));
                const auto points = fdmatch::degraded_candidate(outlines[c % n].points, scenarios[k], rng);
                const auto candidate = fdmatch::describe_outline(points, options.harmonics);
                verdicts[c] = probe(maps, candidate, c % n, options, spaces[static_cast<std::size_t>(worker)]);
            });
            std::size_t tally[STAGES] = {}, recoverable[STAGES] = {};
            for (std::size_t c = 0; c < count; ++c) {
                const verdict& v = verdicts[c];
                ++tally[v.where];
                if (v.recoverable) ++recoverable[v.where];
                if (misses && v.where != RIGHT)
                    std::fprintf(stderr,
                                 "%s %zu -> %zu: %s%s; Fourier rank %zu of pool %zu, coarse rank %zu (coarse %.4f, "
                                 "best %.4f); distance %.4f, answer %.4f\n",
                                 outlines[c % n].id.c_str(), c, v.answer, STAGE_NAMES[v.where],
                                 v.recoverable ? " (recoverable)" : "", v.fourier_rank, v.pool_size, v.coarse_rank,
                                 v.truth_coarse, v.best_coarse, v.truth_distance, v.answer_distance);
            }
            std::printf("%s, %s: right %.1f %% of %zu;", path.c_str(), scenarios[k].name,
                        100.0 * static_cast<double>(tally[RIGHT]) / static_cast<double>(count), count);
            for (int s = POOL; s < STAGES; ++s)
                std::printf(" %s %zu (recoverable %zu);", STAGE_NAMES[s], tally[s], recoverable[s]);
            std::printf("\n");
            for (std::size_t j = 0; j < SELECTIONS.size(); ++j) {
                std::size_t right = 0;
                double seconds = 0;
                for (std::size_t c = 0; c < count; ++c) {
                    // Noisy candidates were never put through the selections. They count with the
                    // probe's own result, so every selection's share is over the same number of
                    // candidates.
                    if (verdicts[c].variant_answers.size() <= j) { right += verdicts[c].where == RIGHT; continue; }
                    right += verdicts[c].variant_answers[j] == c % n;
                    seconds += verdicts[c].variant_seconds[j];
                }
                // The seconds are summed over candidates that ran side by side, so they measure
                // work and not elapsed time.
                std::printf("   slide %zu of the coarse order at stride %zu for %d rounds, refine %zu: right %.1f %%, %.2f s\n",
                            SELECTIONS[j].considered, SELECTIONS[j].stride, SELECTIONS[j].rounds, SELECTIONS[j].chosen,
                            100.0 * static_cast<double>(right) / static_cast<double>(count), seconds);
            }
            std::fflush(stdout);
            if (ambiguity) {
                // Each candidate's true map outline against the closest
                // other one, both fitted as well as the probe can: a
                // candidate lying on the other within twice the spread it
                // leaves on its own (and within 1 % of the size) cannot be
                // told from it.
                std::vector<int> undecidable(count, 0);
                // Workers write their own elements of undecidable at the same time. It must not
                // become a std::vector<bool>, whose packed bits would put neighbouring candidates
                // in the same storage.
                pool.for_each(static_cast<int>(count), [&](int item, int worker) {
                    const std::size_t c = static_cast<std::size_t>(item);
                    std::mt19937_64 rng(fdmatch::mixed_seed(20261223, k, c));
                    const auto points = fdmatch::degraded_candidate(outlines[c % n].points, scenarios[k], rng);
                    const auto candidate = fdmatch::describe_outline(points, options.harmonics);
                    const auto fits = every_fit(maps, candidate, options, spaces[static_cast<std::size_t>(worker)]);
                    const fitted* own = nullptr;
                    const fitted* other = nullptr;
                    const auto consistent = [](const fitted& f) {
                        return f.spread.largest <= CONSISTENT_WITHIN && f.spread.runs <= 1;
                    };
                    // Picks the rival by consistency first and the least largest distance second,
                    // the same preference every_fit uses for poses. The order of fits by distance
                    // plays no part.
                    for (const fitted& f : fits) {
                        if (f.map == c % n) own = &f;
                        else if (!other || (consistent(f) && !consistent(*other)) ||
                                 (consistent(f) == consistent(*other) && f.spread.largest < other->spread.largest))
                            other = &f;
                    }
                    // Undecidable as coded means that both the true map outline and its best rival
                    // are consistent: no sample off the chord farther than CONSISTENT_WITHIN, and
                    // at most one bare run.
                    if (own && other && consistent(*own) && consistent(*other)) undecidable[c] = 1;
                    if (misses && verdicts[c].where != RIGHT && own && other)
                        std::fprintf(stderr, "%s %zu -> %zu: %s; own turn %d, spread q90 %.4f max %.4f runs %d (d %.4f), closest other %zu q90 %.4f max %.4f runs %d (d %.4f)\n",
                                     outlines[c % n].id.c_str(), c, verdicts[c].answer, undecidable[c] ? "undecidable" : "decidable", own->turn,
                                     own->spread.q90, own->spread.largest, own->spread.runs, own->distance, other->map,
                                     other->spread.q90, other->spread.largest, other->spread.runs, other->distance);
                });
                std::size_t decidable = 0, decidable_right = 0, undecidable_right = 0, undecidable_count = 0;
                for (std::size_t c = 0; c < count; ++c) {
                    if (undecidable[c]) { ++undecidable_count; undecidable_right += verdicts[c].where == RIGHT; }
                    else { ++decidable; decidable_right += verdicts[c].where == RIGHT; }
                }
                std::printf("   undecidable %zu (right %zu), decidable %zu, right on the decidable %.1f %%\n",
                            undecidable_count, undecidable_right, decidable,
                            100.0 * static_cast<double>(decidable_right) / static_cast<double>(decidable));
            }
            if (!over_all) continue;
            // Every miss, and as many right answers, ranked over the whole
            // catalogue by each measure.
            std::vector<std::size_t> probed;
            std::size_t rights = 0;
            for (std::size_t c = 0; c < count; ++c) {
                // Takes all misses and the first right answers up to the same number: 930 right of
                // 1000 gives 70 misses and 70 rights to compare them with.
                if (verdicts[c].where != RIGHT) probed.push_back(c);
                else if (rights < count - tally[RIGHT] + 0) { probed.push_back(c); ++rights; }
            }
            std::vector<std::array<std::size_t, MEASURE_COUNT>> ranks(probed.size());
            pool.for_each(static_cast<int>(probed.size()), [&](int item, int worker) {
                const std::size_t c = probed[static_cast<std::size_t>(item)];
                std::mt19937_64 rng(fdmatch::mixed_seed(20261223, k, c));
                const auto points = fdmatch::degraded_candidate(outlines[c % n].points, scenarios[k], rng);
                const auto candidate = fdmatch::describe_outline(points, options.harmonics);
                // Written by position in probed, not by candidate number, so ranks[j] goes with
                // candidate probed[j] in the tables below.
                ranks[static_cast<std::size_t>(item)] =
                    ranks_over_all(maps, candidate, c % n, options, spaces[static_cast<std::size_t>(worker)]);
            });
            for (int s = RIGHT; s < STAGES; ++s) {
                for (std::size_t m = 0; m < MEASURE_COUNT; ++m) {
                    std::vector<double> r;
                    for (std::size_t j = 0; j < probed.size(); ++j)
                        if (verdicts[probed[j]].where == s) r.push_back(static_cast<double>(ranks[j][m]));
                    if (r.empty()) continue;
                    // Sorted so that quantiles can be read by index: of 5 ranks, the median is at
                    // index 2 and the 90 % value at index 4.
                    std::sort(r.begin(), r.end());
                    std::size_t top16 = 0, top64 = 0;
                    // Ranks count from zero, so below 16 means among the first 16 entries, which
                    // is the number several of the selections refine.
                    for (double x : r) { top16 += x < 16; top64 += x < 64; }
                    std::printf("   %s (%zu), %s: truth's rank over all q50 %.0f q90 %.0f; under 16: %zu, under 64: %zu\n",
                                STAGE_NAMES[s], r.size(), MEASURES[m].name, r[r.size() / 2], r[r.size() * 9 / 10], top16, top64);
                }
            }
        }
    }
    return 0;
}
