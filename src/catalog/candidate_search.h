// One candidate against a map catalogue: the exact Fourier shortlist found
// by a search pruned with the magnitude bound, then re-ranked by the ring
// alignment.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog/catalogue_match.h"
#include "catalog/low_harmonic_bound.h"
#include "catalog/magnitude_bound.h"
#include "catalog/magnitude_index.h"
#include "catalog/map_catalogue.h"
#include "estimate/phase_fit.h"
#include "estimate/phase_fit_lanes.h"
#include "catalog/shape_descriptor.h"
#include "fdmatch/catalogue.h"  // shortlist_entry

namespace fdmatch {

// A map outline of the search's batch: its bounds, and per candidate level
// and variant the index of its fit in the batch (-1: none).
struct queued_map {
    std::size_t m;
    std::size_t position;  // in the scan's order
    double bound;
    std::array<double, 4> bounds;
    std::array<float, 4> cosines;  // the magnitude cosines behind them
    std::array<std::array<float, SCAN_WIDTH>, 2> rows;  // per level, its scan row
    const std::complex<double>* coefficients[2];
    int fit[2][4];
    // Per fit the low-harmonic bound proved above the batch's limit, the
    // lower bound on its score that proof gives.
    double proven_above[2][4];
    int walked;           // 1: its entry from an earlier walk; 2: none to offer; 0: fitted
};

// What the walks of one candidate's scan learnt of the map outline at one
// position of its order (which a larger pool walks again): its best entry
// among the fits that were polished, and a lower bound on the score
// of every other fit (each variant and level) they skipped or gave up on.
// When the entry is below that bound it is the outline's entry for any
// pool, so a larger pool's walk offers it again without fitting.
struct walked_map {
    std::uint32_t stamp = 0;  // the scan it is of
    bool exact = false;
    double floor = 2.0;
    shortlist_entry best;
};

// A batch of the search: map outlines in bound order until it holds this
// many fits (or map outlines). Enough fits that those the half grid leaves
// fill the lanes of the full grid, few enough that the fits past the
// outline where the walk stops cost little.
constexpr std::size_t BATCH_MAPS = 16;
constexpr int BATCH_FITS = 16;

// The fits of a batch of map outlines whose half-grid bounds are taken in
// lanes.
struct fit_batch {
    std::array<queued_map, BATCH_MAPS> maps;
    std::vector<const std::complex<double>*> candidates;
    std::vector<const std::complex<double>*> maps_of;
    std::vector<half_grid_bound> bounds;
    std::vector<double> powers;  // per fit, |H|^2 on the full grid
    std::vector<std::vector<std::complex<double>>> coefficients;  // per map and level, widened
};

// Scratch space for one thread's searches.
struct search_workspace {
    explicit search_workspace(int harmonics) : fit(harmonics), lanes(harmonics), low(harmonics) {}
    phase_fit_workspace fit;
    phase_bound_lanes lanes;
    low_harmonic_bound low;
    fit_batch batch;
    std::vector<float> magnitudes;  // the candidate's, as traced and swapped
    // (bound, map) by bucket of the bound, each bucket sorted once the
    // walk reaches it; where each bucket starts; how many the last walk
    // sorted.
    std::vector<std::pair<double, std::size_t>> order, bucketed;
    std::vector<std::size_t> bucket_starts;
    std::size_t sorted_buckets = 0;
    std::vector<walked_map> walked;  // per position of the scan's order reached
    std::uint32_t walk_stamp = 0;
    std::vector<double> known_scores;  // the exact ones the walks found
    nearest_walk walk;  // the index's, when the search goes through one
    std::vector<std::complex<double>> variants;
    std::vector<std::complex<float>> map_ring;  // a simplified level's ring, resampled
    std::vector<std::complex<double>> map_coefficients;  // a simplified level's, widened
    // Fourier fits made by this workspace's searches, for measuring how
    // well the search prunes.
    std::size_t fits = 0;
    // Map outlines the walks reached, and the low-harmonic bounds they
    // took and how many of those proved the fit above the pool's limit.
    std::size_t walked_maps = 0, low_tests = 0, low_proven = 0;
};

// How many Fourier fits per re-ranked entry a coarse alignment chooses
// among with a fixed pool (options.shortlist_reach 0): a degraded
// candidate's true map outline is often just outside the Fourier shortlist.
constexpr std::size_t POOL_PER_ENTRY = 8;
// The adaptive pool's reach. A map outline whose Fourier score is s is
// taken to align no closer than sqrt(s / REACH_PER_SQUARED_DISTANCE): the
// Fourier score is a squared distance between the outlines as
// parametrised by arc length, and a cut or a simplification inflates it
// against the closest-point distance of the alignment. The pool grows
// until its worst Fourier score passes REACH_PER_SQUARED_DISTANCE * d^2, d
// the best alignment distance within it (the least coarse one, and the
// full alignment of its map outline): no map outline outside is then
// taken to align closer. Noisy real outlines keep s / d^2 under about 30
// for the map outline that aligns best; cut ones reach hundreds, but
// there the coarse choice of the pool, not its reach, is what loses the
// rest, so a larger factor buys time and little else.
constexpr double REACH_PER_SQUARED_DISTANCE = 50;
// A candidate that has lost a part (worth_refining, below, of its best
// alignment so far) and still is not proven by options.shortlist_reach fits
// reaches PARTIAL_REACH times as many: its Fourier score is inflated most,
// so its true map outline lies farthest down the Fourier order, while the
// coarse distance, started from the same fit, still ranks it near the top.
// The fits past the usual reach are measured on every
// PARTIAL_COARSE_STRIDE-th point, so the longer pool costs little more;
// the sliding fit below re-measures those it passes on.
constexpr std::size_t PARTIAL_REACH = 4;
constexpr std::size_t PARTIAL_COARSE_STRIDE = 4;

// A candidate in full detail (more vertices than a simplified level) that
// aligns no closer than REFINE_ABOVE (in units of the map outline's size)
// to any shortlisted map outline, nor than its own detail above the
// descriptor's harmonics reaches (sqrt(1 - energy), in units of its size:
// what noise alone would leave), has lost a part; its alignments within
// REFINE_WITHIN times the closest are then refined (refine_alignment), so
// that the true map outline, whose Fourier fit may start it far from
// place, is scored where it fits. A clean candidate aligns far closer than
// that to its map outline, a noisy one no farther than its noise explains,
// and a simplified one is scored against simplified levels whose corners
// let a wrong outline slide into place as well as the true one: all three
// keep their alignments as they are.
constexpr double REFINE_ABOVE = 0.01;
constexpr double REFINE_WITHIN = 4;
// Each refined alignment is also tried from its turn plus and minus
// TURNED_START (radians, a twelfth of a turn): the cheap sliding fit (below)
// from each, and a full refinement from it only when it comes closer than
// the refinement from the alignment itself. A cut can leave the Fourier
// fit's turn off by that much where the missing part is what held it
// (a glyph's stroke, a peninsula), and the rounds then settle on the
// wrong side.
constexpr double TURNED_START = 0.5235987755982988;
// Such a candidate also aligns REFINE_MORE * shortlist more entries of its
// pool, and keeps the shortlist best of all after refining: those that a
// cheap sliding fit (one point-to-point round, then refine_alignment for
// at most SLIDE_ROUNDS rounds, both on every SLIDE_STRIDE-th point) brings
// closest among the next SLIDE_PER_ENTRY * shortlist (less the shortlist)
// in coarse order, of which it slides the first REFINE_MORE * shortlist
// and after them only those whose coarse distance is within SLIDE_WITHIN
// times the least. The coarse distance misjudges a partial outline most,
// since the Fourier fit it starts from leaves the true map outline far
// from place; the sliding fit gets it there at a fraction of the cost of
// a full alignment, and an entry that coarse rounds leave much farther off
// than the closest is seldom the one.
constexpr std::size_t REFINE_MORE = 1;
constexpr std::size_t SLIDE_PER_ENTRY = 16;
constexpr std::size_t SLIDE_STRIDE = 4;
constexpr int SLIDE_ROUNDS = 4;
constexpr double SLIDE_WITHIN = 1.6;

// Whether `candidate`, whose closest alignment over its shortlist is
// `closest`, has its alignments refined.
bool worth_refining(const shape_descriptor& candidate, double closest);

constexpr std::size_t COARSE_STRIDE = 2;
constexpr int COARSE_ROUNDS = 0;
// Once the adaptive pool grows past the fixed one, its coarse alignment
// refines once: a cut candidate's Fourier fit starts its true map outline
// turned and scaled wrong, and one round brings it into place before the
// pool is narrowed.
constexpr int ADAPTIVE_COARSE_ROUNDS = 1;

// A candidate with more than this share of its energy above the
// descriptor's harmonics is taken to be noisy: closest points then favour
// the map outlines whose detail fills the noise's band, while the Fourier
// fit, a least-squares fit over the outline's arc length, averages the
// noise out. Such a candidate's shortlist is its `shortlist` best Fourier
// fits, aligned for the transform and scored by sqrt(Fourier score): the
// root mean square distance of the two outlines as parametrised by arc
// length, over the map outline's size, in the unit of the alignment
// distance. At 32 harmonics clean real outlines (coastlines, borders,
// glyphs), simplified or cut or not, keep under a third of it; vertex noise
// of a fifth of the outline's size puts it above, noise of a tenth mostly
// not (where closest points still rank well).
constexpr double NOISY_ENERGY_SHARE = 0.015;

// The best Fourier fits of `candidate` over the catalogue: `keep` of them
// (0: max(POOL_PER_ENTRY * shortlist, 2)), by (Fourier score, map index),
// each over the variants the options allow. `exhaustive` fits every map outline: the plain twin the
// pruned search must equal. With `index` (built over `maps`) the map
// outlines come in bound order from it rather than from a scan of all:
// the same shortlist, visiting far fewer rows in a large catalogue.
std::vector<shortlist_entry> fourier_shortlist(const map_catalogue& maps,
                                               const shape_descriptor& candidate,
                                               const match_options& options,
                                               search_workspace& workspace,
                                               bool exhaustive = false,
                                               const magnitude_index* index = nullptr,
                                               std::size_t keep = 0);

// The shortlist (options.shortlist > 0): the Fourier pool (fixed, or grown
// as REACH_PER_SQUARED_DISTANCE says up to options.shortlist_reach
// entries) narrowed to `shortlist` by a coarse alignment, then aligned in full and re-ranked by
// the alignment distance; with shortlist 0 the best two Fourier fits,
// measured but not re-ranked. Sorted by (score, map), whatever
// options.max_score says: the limit decides which entry a row takes, never
// which runner-up it names.
std::vector<shortlist_entry> ranked_shortlist(const map_catalogue& maps,
                                              const shape_descriptor& candidate,
                                              const match_options& options,
                                              search_workspace& workspace,
                                              bool exhaustive = false,
                                              const magnitude_index* index = nullptr);

}  // namespace fdmatch
