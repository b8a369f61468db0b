// The bound: |H(phase)| <= sum |c_k| |m_k| for every phase, so
//     score >= 1 - (u_cand . u_map)^2
// with u the unit magnitude vectors. Reversal swaps the +k and -k
// magnitudes and so does a mirror; both together restore them. Map outlines
// are fitted in increasing bound until the next bound exceeds the worst
// score on the pool, which leaves the pool exactly what fitting every map
// outline would give. A coarse candidate is fitted against both simplified
// levels of each map outline, the bound being the lower of the two.
//
// The pool is the best entries by (score, map) whatever order the map
// outlines come in, as long as none is skipped that could enter it: so the
// walk may go in the order of any lower bound. The scan of a candidate
// compared at the outline as read orders by the looser bound of the short
// scan rows, and a map outline it reaches is fitted only when the tighter
// low-harmonic bound leaves it under the pool's limit.
#include "catalog/candidate_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "catalog/magnitude_bound.h"
#include "catalog/outline_alignment.h"

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

// Variants in the order ties go: as traced, reversed, mirrored, both.
struct variant {
    bool reversed;
    bool mirrored;
    bool swapped;  // its magnitudes are the candidate's with +k and -k swapped
};
constexpr variant VARIANTS[4] = {
    {false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};

bool allowed(const variant& v, const match_options& options) {
    return (options.any_orientation || !v.reversed) && (options.allow_mirror || !v.mirrored);
}

// The candidate's coefficients as the variant traces it.
void variant_coefficients(const std::vector<cplx>& c, std::size_t k_count, const variant& v,
                          cplx* out) {
    for (std::size_t k = 0; k < k_count; ++k) {
        cplx plus = c[k], minus = c[k_count + k];
        if (v.reversed) std::swap(plus, minus);
        if (v.mirrored) {
            const cplx p = plus;
            plus = std::conj(minus);
            minus = std::conj(p);
        }
        out[k] = plus;
        out[k_count + k] = minus;
    }
}

// How far ahead of the walk the rows of a map outline are fetched.
constexpr std::size_t PREFETCH_AHEAD = 8;
// Buckets of the walk's order: a bound's bits past the sign, its exponent
// and BUCKET_MANTISSA_BITS of its mantissa, which for the non-negative
// doubles a bound is rise with it; every bound under 2^-40 goes to the
// first bucket, and the last holds 2.
constexpr int BUCKET_MANTISSA_BITS = 4;
constexpr std::uint64_t SMALLEST_BUCKET_KEY = std::uint64_t{1023 - 40} << BUCKET_MANTISSA_BITS;
constexpr std::size_t BOUND_BUCKETS = (std::size_t{41} << BUCKET_MANTISSA_BITS) + 2;

std::size_t bound_bucket(double bound) {
    std::uint64_t bits;
    std::memcpy(&bits, &bound, sizeof bits);
    const std::uint64_t key = bits >> (52 - BUCKET_MANTISSA_BITS);
    if (key <= SMALLEST_BUCKET_KEY) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(key - SMALLEST_BUCKET_KEY), BOUND_BUCKETS - 1);
}

// And ahead of the scan that bounds every map outline's simplified levels.
constexpr std::size_t SCAN_AHEAD = 6;

bool ranks_before(const shortlist_entry& a, const shortlist_entry& b) {
    if (a.fourier_score != b.fourier_score) return a.fourier_score < b.fourier_score;
    return a.map < b.map;
}

// Keeps the `keep` best entries sorted.
void offer(std::vector<shortlist_entry>& kept, std::size_t keep, const shortlist_entry& e) {
    if (kept.size() == keep && !ranks_before(e, kept.back())) return;
    if (kept.size() == keep) kept.pop_back();
    kept.insert(std::upper_bound(kept.begin(), kept.end(), e, ranks_before), e);
}

}  // namespace

namespace {

// fourier_shortlist; with `same_scan`, the workspace's last search (without
// an index) was for the same candidate, catalogue and options, so its
// bounds and its order, sorted as far as that walk went, stand.
std::vector<shortlist_entry> fourier_search(const map_catalogue& maps, const shape_descriptor& candidate,
                                            const match_options& options, search_workspace& workspace,
                                            bool exhaustive, const magnitude_index* index, std::size_t keep,
                                            bool same_scan) {
    std::vector<shortlist_entry> kept;
    if (!candidate.usable || maps.size() == 0) return kept;
    if (keep == 0) keep = std::max<std::size_t>(POOL_PER_ENTRY * options.shortlist, 2);
    const int harmonics = maps.harmonics();
    const std::size_t k_count = static_cast<std::size_t>(harmonics);
    const std::size_t width = 2 * k_count;
    const candidate_levels levels = levels_for(candidate.vertices);

    workspace.magnitudes.resize(2 * width);
    float* traced = workspace.magnitudes.data();
    float* swapped = traced + width;
    unit_magnitudes(candidate, traced);
    for (std::size_t k = 0; k < k_count; ++k) {
        swapped[k] = traced[k_count + k];
        swapped[k_count + k] = traced[k];
    }
    bool use_traced = false, use_swapped = false;
    for (const variant& v : VARIANTS)
        if (allowed(v, options)) (v.swapped ? use_swapped : use_traced) = true;

    workspace.low.choose(candidate.coefficients.data());
    workspace.variants.resize(4 * width);
    for (int v = 0; v < 4; ++v)
        variant_coefficients(candidate.coefficients, k_count, VARIANTS[v],
                             workspace.variants.data() + static_cast<std::size_t>(v) * width);

    // Lower bounds of map outline m: per candidate level, as traced and
    // with +k, -k swapped (2: not to be fitted); returns the lowest.
    const auto bounds_of = [&](std::size_t m, std::array<double, 4>& b, std::array<float, 4>& cosines) {
        b = {2.0, 2.0, 2.0, 2.0};
        cosines = {0, 0, 0, 0};
        double lowest = 2.0;
        for (std::size_t l = 0; l < levels.count; ++l) {
            // Two levels may be one description (a map outline with fewer
            // vertices than the count): fitted once.
            if (l > 0 && &maps.shape(levels.level[l], m) == &maps.shape(levels.level[0], m)) break;
            const float* u = maps.magnitudes(levels.level[l], m);
            if (use_traced) {
                cosines[2 * l] = magnitude_dot(traced, u, width);
                b[2 * l] = bound_of(cosines[2 * l]);
            }
            if (use_swapped) {
                cosines[2 * l + 1] = magnitude_dot(swapped, u, width);
                b[2 * l + 1] = bound_of(cosines[2 * l + 1]);
            }
            lowest = std::min({lowest, b[2 * l], b[2 * l + 1]});
        }
        return lowest;
    };

    // Map outlines in increasing (bound, index): from the index, which
    // visits only those asked for, or from a scan of every one.
    auto& order = workspace.order;
    std::array<double, 4> q_bounds;
    std::array<float, 4> q_cosines;
    // A candidate compared at the outline as read is searched by the scan
    // rows alone: the map outline's magnitude row is never read.
    const bool short_rows = !index && levels.count == 1 && levels.level[0] == 0;
    float scan_queries[2][SCAN_WIDTH];
    scan_row_of(traced, k_count, false, scan_queries[0]);
    scan_row_of(swapped, k_count, false, scan_queries[1]);
    same_scan = same_scan && !index;
    if (same_scan) {
    } else if (index) {
        const float* queries[2];
        std::size_t query_count = 0;
        if (use_traced) queries[query_count++] = traced;
        if (use_swapped) queries[query_count++] = swapped;
        index->start(queries, query_count, levels.level, levels.count, workspace.walk);
    } else if (short_rows) {
        order.clear();
        for (std::size_t m = 0; m < maps.size(); ++m) {
            const float* row = maps.scan_row(m);
            if (row[SCAN_WIDTH - 1] == 0) continue;  // not matched
            double lowest = 2.0;
            if (use_traced) lowest = bound_of(scan_dot(scan_queries[0], row));
            if (use_swapped) lowest = std::min(lowest, bound_of(scan_dot(scan_queries[1], row)));
            order.emplace_back(lowest, m);
        }
    } else {
        order.clear();
        for (std::size_t m = 0; m < maps.size(); ++m) {
            // A map outline's descriptions lie together, so the rows of one
            // level are strided too far apart for the hardware to fetch
            // them ahead of the scan.
            if (m + SCAN_AHEAD < maps.size()) {
                const std::size_t ahead = m + SCAN_AHEAD;
                __builtin_prefetch(maps.scan_row(ahead));
                for (std::size_t l = 0; l < levels.count; ++l) {
                    const float* row = maps.magnitudes(levels.level[l], ahead);
                    for (std::size_t k = 0; k < width; k += 16) __builtin_prefetch(row + k);
                }
            }
            // Its scan row's mark: whether its outline as read is usable.
            if (maps.scan_row(m)[SCAN_WIDTH - 1] == 0) continue;
            order.emplace_back(bounds_of(m, q_bounds, q_cosines), m);
        }
    }
    // The scan rows of map outline q.m's levels, made from its magnitudes.
    const auto scan_rows_of = [&](queued_map& q) {
        for (std::size_t l = 0; l < levels.count; ++l)
            scan_row_of(maps.magnitudes(levels.level[l], q.m), k_count, true, q.rows[l].data());
    };
    // Not a sort of all: the search usually stops after a small share of
    // them. The order is laid out by bucket of its bound (bound_bucket),
    // and each bucket is sorted when the walk comes near it, so the walk
    // visits (bound, index) in increasing order as a sort would give it (no
    // two entries are equal), at about linear cost.
    auto& starts = workspace.bucket_starts;
    if (!same_scan && !index) {
        starts.assign(BOUND_BUCKETS + 1, 0);
        for (const auto& e : order) ++starts[bound_bucket(e.first) + 1];
        for (std::size_t b = 0; b < BOUND_BUCKETS; ++b) starts[b + 1] += starts[b];
        auto& laid = workspace.bucketed;
        laid.resize(order.size());
        // starts[b] runs on as bucket b fills, and ends where bucket b + 1
        // begins: moved back by one afterwards.
        for (const auto& e : order) laid[starts[bound_bucket(e.first)]++] = e;
        for (std::size_t b = BOUND_BUCKETS; b > 0; --b) starts[b] = starts[b - 1];
        starts[0] = 0;
        order.swap(laid);
        workspace.sorted_buckets = 0;
    }
    std::size_t visited = 0, sorted_buckets = index ? 0 : workspace.sorted_buckets;
    std::size_t sorted_end = index ? 0 : starts[sorted_buckets];
    // Sorts the buckets the walk reaches within `ahead` entries.
    const auto sort_ahead = [&](std::size_t ahead) {
        while (sorted_end <= visited + ahead && sorted_buckets < BOUND_BUCKETS) {
            const std::size_t end = starts[sorted_buckets + 1];
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(sorted_end),
                      order.begin() + static_cast<std::ptrdiff_t>(end));
            sorted_end = end;
            ++sorted_buckets;
        }
    };

    // The next map outline in (bound, index) order, false when none is left.
    const auto next_map = [&](queued_map& q) {
        if (index) {
            if (!index->next(workspace.walk, q.bound, q.m)) return false;
            bounds_of(q.m, q.bounds, q.cosines);
            scan_rows_of(q);
        } else {
            if (visited == order.size()) return false;
            sort_ahead(PREFETCH_AHEAD + 1);
            q.m = order[visited].second;
            q.bound = order[visited].first;
            q.position = visited++;
            if (short_rows) {
                const float* row = maps.scan_row(q.m);
                std::copy(row, row + SCAN_WIDTH, q.rows[0].begin());
                q.bounds = {2.0, 2.0, 2.0, 2.0};
                q.cosines = {0, 0, 0, 0};
                if (use_traced) q.bounds[0] = bound_of(q.cosines[0] = scan_dot(scan_queries[0], row));
                if (use_swapped) q.bounds[1] = bound_of(q.cosines[1] = scan_dot(scan_queries[1], row));
            } else {
                bounds_of(q.m, q.bounds, q.cosines);
                scan_rows_of(q);
            }
            // The rows a map outline a few steps ahead is bounded by, in
            // cache by the time the walk reaches it.
            if (visited + PREFETCH_AHEAD < sorted_end) {
                const std::size_t ahead = order[visited + PREFETCH_AHEAD].second;
                if (short_rows) {
                    __builtin_prefetch(maps.scan_row(ahead));
                    workspace.low.prefetch(maps.coefficients(0, ahead, workspace.map_coefficients));
                } else {
                    for (std::size_t l = 0; l < levels.count; ++l) {
                        const float* row = maps.magnitudes(levels.level[l], ahead);
                        for (std::size_t k = 0; k < width; k += 16) __builtin_prefetch(row + k);
                    }
                }
            }
        }
        return true;
    };
    const auto wanted = [&](std::size_t l, int v, const queued_map& q, bool full, double limit) {
        if (!allowed(VARIANTS[v], options)) return false;
        const double b = q.bounds[2 * l + (VARIANTS[v].swapped ? 1 : 0)];
        return !(b > 1.5 || (!exhaustive && full && b > limit));  // 2: not to be fitted
    };
    // A larger pool's walk over the same scan offers again the entries of
    // the outlines the earlier walks settled.
    const bool caching = !index && !exhaustive;
    if (caching && !same_scan) {
        if (++workspace.walk_stamp == 0) {
            workspace.walked.assign(workspace.walked.size(), walked_map());
            workspace.walk_stamp = 1;
        }
    }
    const std::uint32_t stamp = workspace.walk_stamp;
    // A larger pool's walk knows from the earlier walks the exact scores of
    // the map outlines they fitted in full: when there are `keep` of them,
    // the worst of the best `keep` bounds the worst score this pool ends
    // with, so the walk prunes under it from the start rather than fitting
    // in full until the pool fills. Whatever enters the pool under it and
    // is not exact (a fit that gave up) scores above it, and leaves as the
    // exact ones come.
    double known_limit = 2.0;
    if (caching && same_scan) {
        auto& known = workspace.known_scores;
        known.clear();
        for (const walked_map& w : workspace.walked)
            if (w.stamp == stamp && w.exact) known.push_back(w.best.fourier_score);
        if (known.size() >= keep) {
            std::nth_element(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(keep - 1), known.end());
            known_limit = known[keep - 1];
        }
    }
    // Whether the walk prunes, and under what limit.
    const auto bounded = [&] { return kept.size() == keep || known_limit < 2.0; };
    const auto pool_limit = [&] {
        return kept.size() == keep ? std::min(kept.back().fourier_score, known_limit) : known_limit;
    };
    const cplx* const variants = workspace.variants.data();
    auto& batch = workspace.batch;
    const std::size_t grid = workspace.fit.full_grid_length();
    const bool in_lanes = !exhaustive;
    if (batch.coefficients.size() < 2 * BATCH_MAPS) batch.coefficients.resize(2 * BATCH_MAPS);

    // The walk goes in batches: the next map outlines' fits take their half
    // and full grids in lanes under the limit the batch starts with (once
    // the pool is full with a limit under 1, a fit tries the half grid
    // first; before, it goes to the full grid). The pool's limit only falls
    // as the batch is offered, so every fit the walk one by one would make
    // is in the batch, and its grids decide what that fit returns under the
    // later limit; the walk stops at the map outline where it stops one by
    // one. Fits of map outlines after that are wasted, never offered. The
    // exhaustive search, the plain twin, fits one map outline at a time.
    for (bool walking = true; walking;) {
        const bool batch_full = bounded();
        const double batch_limit = pool_limit();
        std::size_t queued = 0;
        int fits = 0;
        bool stops_after = false;
        while (queued < BATCH_MAPS && (queued == 0 || (in_lanes && fits < BATCH_FITS))) {
            queued_map& q = batch.maps[queued];
            if (!next_map(q)) {
                stops_after = true;
                break;
            }
            ++queued;
            ++workspace.walked_maps;
            q.walked = 0;
            if (!in_lanes) break;
            if (batch_full && q.bound > batch_limit) {  // the walk stops here at the latest
                stops_after = true;
                break;
            }
            if (caching && q.position < workspace.walked.size() && workspace.walked[q.position].stamp == stamp) {
                const walked_map& w = workspace.walked[q.position];
                if (w.exact && w.best.fourier_score < w.floor)
                    q.walked = 1;
                else if (batch_full && std::min(w.exact ? w.best.fourier_score : 2.0, w.floor) > batch_limit)
                    q.walked = 2;
                if (q.walked) continue;
            }
            for (std::size_t l = 0; l < levels.count; ++l) {
                const cplx* map_coefficients = nullptr;
                for (int v = 0; v < 4; ++v) {
                    q.fit[l][v] = -1;
                    if (!wanted(l, v, q, batch_full, batch_limit)) continue;
                    if (!map_coefficients)
                        map_coefficients = maps.coefficients(
                            levels.level[l], q.m, batch.coefficients[2 * (queued - 1) + l]);
                    q.coefficients[l] = map_coefficients;
                    // The limit only falls, so a fit proven above it now
                    // would never be kept.
                    if (batch_full && ++workspace.low_tests &&
                        workspace.low.proves_above(variants + static_cast<std::size_t>(v) * width,
                                                   VARIANTS[v].swapped ? swapped : traced,
                                                   q.cosines[2 * l + (VARIANTS[v].swapped ? 1 : 0)],
                                                   map_coefficients, q.rows[l].data(), batch_limit,
                                                   &q.proven_above[l][v])) {
                        ++workspace.low_proven;
                        continue;
                    }
                    if (static_cast<std::size_t>(fits) == batch.candidates.size()) {
                        batch.candidates.push_back(nullptr);
                        batch.maps_of.push_back(nullptr);
                        batch.bounds.emplace_back();
                    }
                    batch.candidates[static_cast<std::size_t>(fits)] = variants + static_cast<std::size_t>(v) * width;
                    batch.maps_of[static_cast<std::size_t>(fits)] = map_coefficients;
                    q.fit[l][v] = fits++;
                }
            }
        }
        if (in_lanes && batch.powers.size() < static_cast<std::size_t>(fits) * grid)
            batch.powers.resize(static_cast<std::size_t>(fits) * grid);
        if (in_lanes)
            workspace.lanes.bound(batch.candidates.data(), batch.maps_of.data(), fits, workspace.fit,
                                  batch_limit, batch.bounds.data(), batch.powers.data());

        for (std::size_t j = 0; j < queued && walking; ++j) {
            const queued_map& q = batch.maps[j];
            const std::size_t m = q.m;
            const bool full = bounded();
            const double limit = pool_limit();
            if (!exhaustive && full && q.bound > limit) {
                walking = false;
                break;
            }
            if (q.walked == 1) offer(kept, keep, workspace.walked[q.position].best);
            if (q.walked) continue;

            shortlist_entry best, polished;
            bool found = false;
            walked_map learnt;
            learnt.stamp = stamp;
            for (std::size_t l = 0; l < levels.count; ++l) {
                const std::size_t level = levels.level[l];
                const cplx* map_coefficients = in_lanes ? q.coefficients[l] : nullptr;
                for (int v = 0; v < 4; ++v) {
                    if (!wanted(l, v, q, full, limit)) {
                        const double bound = q.bounds[2 * l + (VARIANTS[v].swapped ? 1 : 0)];
                        if (allowed(VARIANTS[v], options) && bound <= 1.5) learnt.floor = std::min(learnt.floor, bound);
                        continue;
                    }
                    if (in_lanes && q.fit[l][v] < 0) {  // proven above the limit
                        learnt.floor = std::min(learnt.floor, q.proven_above[l][v]);
                        continue;
                    }
                    const cplx* candidate_coefficients = variants + static_cast<std::size_t>(v) * width;
                    const double give_up_above = exhaustive || !full ? 2.0 : limit;
                    ++workspace.fits;
                    phase_fit fit;
                    if (in_lanes) {
                        const half_grid_bound& b = batch.bounds[static_cast<std::size_t>(q.fit[l][v])];
                        if (b.no_score) continue;
                        const double nan = std::numeric_limits<double>::quiet_NaN();
                        if (give_up_above < 1 && b.proven > give_up_above) {
                            fit = {b.proven, nan, cplx(nan, nan)};
                        } else if (b.full_grid && b.full_proven > give_up_above) {
                            fit = {b.full_proven, nan, cplx(nan, nan)};
                        } else {
                            fit = fit_harmonics(
                                candidate_coefficients, map_coefficients, harmonics, workspace.fit,
                                give_up_above, true,
                                b.full_grid ? batch.powers.data() + static_cast<std::size_t>(q.fit[l][v]) * grid
                                            : nullptr);
                        }
                    } else {
                        if (!map_coefficients)  // widened when first fitted
                            map_coefficients = maps.coefficients(level, m, workspace.map_coefficients);
                        fit = fit_harmonics(candidate_coefficients, map_coefficients, harmonics,
                                            workspace.fit, give_up_above);
                    }
                    if (std::isnan(fit.score)) continue;
                    shortlist_entry e;
                    e.map = m;
                    e.level = level;
                    e.fourier_score = fit.score;
                    e.score = fit.score;
                    e.ratio = fit.ratio;
                    e.shift = cplx(0, 0);
                    e.reversed = VARIANTS[v].reversed;
                    e.mirrored = VARIANTS[v].mirrored;
                    if (!found || fit.score < best.fourier_score) {
                        best = e;
                        found = true;
                    }
                    if (std::isnan(fit.phase)) {  // gave up: a lower bound
                        learnt.floor = std::min(learnt.floor, fit.score);
                    } else if (!learnt.exact || fit.score < polished.fourier_score) {
                        polished = e;
                        learnt.exact = true;
                    }
                }
            }
            if (found) offer(kept, keep, best);
            if (caching) {
                learnt.best = polished;
                if (workspace.walked.size() <= q.position) workspace.walked.resize(q.position + 1);
                workspace.walked[q.position] = learnt;
            }
        }
        if (stops_after) walking = false;
    }
    if (!index) workspace.sorted_buckets = sorted_buckets;
    return kept;
}

}  // namespace

std::vector<shortlist_entry> fourier_shortlist(const map_catalogue& maps,
                                               const shape_descriptor& candidate,
                                               const match_options& options,
                                               search_workspace& workspace, bool exhaustive,
                                               const magnitude_index* index, std::size_t keep) {
    return fourier_search(maps, candidate, options, workspace, exhaustive, index, keep, false);
}

namespace {

// Noise spreads over every frequency, so a noisy outline keeps a share of
// its energy above the descriptor's harmonics that a clean one, however
// detailed, or a simplified or partial one does not.
bool looks_noisy(const shape_descriptor& candidate) {
    return 1.0 - candidate.energy > NOISY_ENERGY_SHARE;
}

bool same_fit(const shortlist_entry& a, const shortlist_entry& b) {
    return a.map == b.map && a.level == b.level && a.fourier_score == b.fourier_score &&
           a.ratio == b.ratio && a.reversed == b.reversed && a.mirrored == b.mirrored;
}

double coarse_distance(const map_catalogue& maps, const shape_descriptor& candidate,
                       const shortlist_entry& e, search_workspace& workspace, int rounds,
                       std::size_t stride = COARSE_STRIDE) {
    const auto& map_ring = maps.ring(e.level, e.map, workspace.map_ring);
    return align_rings(candidate.ring, map_ring, e.ratio, e.mirrored, rounds, stride).distance;
}

// The distance a cheap sliding fit (refine_alignment at SLIDE_STRIDE, at
// most SLIDE_ROUNDS rounds, after one point-to-point round) leaves `e` at.
ring_alignment slid(const std::vector<std::complex<float>>& candidate_ring,
                    const std::vector<std::complex<float>>& map_ring, std::complex<double> ratio, bool mirrored) {
    const ring_alignment a = align_rings(candidate_ring, map_ring, ratio, mirrored, 1, SLIDE_STRIDE);
    return refine_alignment(candidate_ring, map_ring, a.ratio, a.shift, mirrored, SLIDE_ROUNDS, SLIDE_STRIDE);
}

double slid_distance(const map_catalogue& maps, const shape_descriptor& candidate, const shortlist_entry& e,
                     search_workspace& workspace) {
    return slid(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring), e.ratio, e.mirrored).distance;
}

// The adaptive pool: first the fixed pool, measured as a fixed pool is, so
// that a candidate it proves enough for gets a fixed pool's rows; then
// doubled, every fit measured with ADAPTIVE_COARSE_ROUNDS, until its worst
// Fourier score passes the reach of its best alignment (or it holds every
// fit, or options.shortlist_reach entries; PARTIAL_REACH times as many,
// the fits past the first options.shortlist_reach measured on every
// PARTIAL_COARSE_STRIDE-th point, for a candidate that has lost a part).
// `coarse` gets each entry's coarse distance. Each pool is the exact best
// of its size, so a larger one begins with the smaller: the distances
// already measured are kept.
std::vector<shortlist_entry> grown_pool(const map_catalogue& maps, const shape_descriptor& candidate,
                                        const match_options& options, search_workspace& workspace,
                                        bool exhaustive, const magnitude_index* index, std::size_t wanted,
                                        std::vector<double>& coarse) {
    const std::size_t fixed = std::max<std::size_t>(POOL_PER_ENTRY * wanted, 2);
    const std::size_t reach = std::max(options.shortlist_reach, wanted);
    std::size_t cap = reach;
    std::size_t keep = std::min(cap, fixed);
    int rounds = COARSE_ROUNDS;
    std::size_t stride = COARSE_STRIDE;
    std::vector<shortlist_entry> pool;
    coarse.clear();
    // A larger pool walks the same order again: the scan of every map
    // outline is made once.
    for (bool same_scan = false;; same_scan = true) {
        std::vector<shortlist_entry> next =
            fourier_search(maps, candidate, options, workspace, exhaustive, index, keep, same_scan);
        std::size_t reused = 0;
        while (reused < pool.size() && reused < next.size() && same_fit(pool[reused], next[reused])) ++reused;
        coarse.resize(reused);
        for (std::size_t j = reused; j < next.size(); ++j)
            coarse.push_back(coarse_distance(maps, candidate, next[j], workspace, rounds, stride));
        pool = std::move(next);
        if (pool.empty()) return pool;
        // The best coarse fit aligned in full: a closer distance, so a
        // tighter reach.
        std::size_t closest = 0;
        for (std::size_t j = 1; j < pool.size(); ++j)
            if (coarse[j] < coarse[closest]) closest = j;
        const shortlist_entry& e = pool[closest];
        const double best = std::min(
            coarse[closest],
            align_rings(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring), e.ratio, e.mirrored)
                .distance);
        const bool proven = pool.size() < keep ||
                            pool.back().fourier_score > REACH_PER_SQUARED_DISTANCE * best * best;
        if (proven) return pool;
        if (keep >= cap) {
            if (cap > reach || !worth_refining(candidate, best)) return pool;
            cap = PARTIAL_REACH * reach;
            stride = PARTIAL_COARSE_STRIDE;
        }
        keep = std::min(cap, 2 * keep);
        if (rounds != ADAPTIVE_COARSE_ROUNDS) {
            rounds = ADAPTIVE_COARSE_ROUNDS;
            pool.clear();
            coarse.clear();
        }
    }
}

}  // namespace

bool worth_refining(const shape_descriptor& candidate, double closest) {
    return closest > REFINE_ABOVE && levels_for(candidate.vertices).count == 1 &&
           closest > std::sqrt(std::max(0.0, 1.0 - candidate.energy));
}

std::vector<shortlist_entry> ranked_shortlist(const map_catalogue& maps,
                                              const shape_descriptor& candidate,
                                              const match_options& options,
                                              search_workspace& workspace, bool exhaustive,
                                              const magnitude_index* index) {
    const std::size_t wanted = std::max<std::size_t>(options.shortlist, 2);
    if (options.shortlist > 0 && looks_noisy(candidate)) {
        std::vector<shortlist_entry> entries =
            fourier_shortlist(maps, candidate, options, workspace, exhaustive, index, wanted);
        for (shortlist_entry& e : entries) {
            const ring_alignment a = align_rings(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring),
                                                 e.ratio, e.mirrored);
            e.ratio = a.ratio;
            e.shift = a.shift;
            e.score = std::sqrt(std::max(e.fourier_score, 0.0));
        }
        // Already in (Fourier score, map) order, which is (score, map).
        return entries;
    }
    const bool adaptive = options.shortlist > 0 && options.shortlist_reach > 0;
    std::vector<double> distances;
    std::vector<shortlist_entry> entries =
        adaptive ? grown_pool(maps, candidate, options, workspace, exhaustive, index, wanted, distances)
                 : fourier_shortlist(maps, candidate, options, workspace, exhaustive, index);
    // The pool's first entries in coarse order, past those chosen: a
    // candidate that turns out to have lost a part draws on them (below).
    std::vector<shortlist_entry> passed_over;
    std::vector<double> passed_over_coarse;
    double least_coarse = 0;
    if (options.shortlist > 0 && entries.size() > wanted) {
        std::vector<std::pair<double, std::size_t>> coarse;
        for (std::size_t j = 0; j < entries.size(); ++j)
            coarse.emplace_back(adaptive ? distances[j] : coarse_distance(maps, candidate, entries[j], workspace, COARSE_ROUNDS), j);
        // Ties keep the Fourier order.
        std::stable_sort(coarse.begin(), coarse.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<shortlist_entry> chosen;
        for (std::size_t j = 0; j < wanted; ++j) chosen.push_back(entries[coarse[j].second]);
        least_coarse = coarse[0].first;
        for (std::size_t j = wanted; j < std::min(entries.size(), SLIDE_PER_ENTRY * wanted); ++j) {
            passed_over.push_back(entries[coarse[j].second]);
            passed_over_coarse.push_back(coarse[j].first);
        }
        entries = std::move(chosen);
    }
    const int rounds = options.shortlist > 0 ? ALIGNMENT_ROUNDS : 0;
    const auto align = [&](shortlist_entry& e) {
        const ring_alignment a =
            align_rings(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring), e.ratio,
                        e.mirrored, rounds);
        if (rounds > 0) {
            e.ratio = a.ratio;
            e.shift = a.shift;
            e.score = a.distance;
        }
    };
    double least = std::numeric_limits<double>::infinity();
    for (shortlist_entry& e : entries) {
        align(e);
        if (rounds > 0) least = std::min(least, e.score);
    }
    const auto by_score = [](const shortlist_entry& a, const shortlist_entry& b) {
        if (a.score != b.score) return a.score < b.score;
        return a.map < b.map;
    };
    if (rounds > 0 && worth_refining(candidate, least)) {
        // The coarse choice misjudges a partial outline most: its true map
        // outline may be among those passed over, placed too far off for
        // the coarse rounds to show it. A cheap sliding fit of each says
        // which of them to align in full.
        const std::size_t more = std::min(passed_over.size(), REFINE_MORE * wanted);
        if (more > 0) {
            std::vector<std::pair<double, std::size_t>> slid;
            for (std::size_t j = 0; j < passed_over.size(); ++j) {
                if (j >= more && !(passed_over_coarse[j] <= SLIDE_WITHIN * least_coarse)) break;
                slid.emplace_back(slid_distance(maps, candidate, passed_over[j], workspace), j);
            }
            // Ties keep the coarse order.
            std::stable_sort(slid.begin(), slid.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t j = 0; j < std::min(more, slid.size()); ++j) {
                shortlist_entry e = passed_over[slid[j].second];
                align(e);
                least = std::min(least, e.score);
                entries.push_back(e);
            }
        }
        for (shortlist_entry& e : entries) {
            if (!(e.score < REFINE_WITHIN * least)) continue;
            // Also from starts turned either way, tried by the cheap sliding
            // fit first: a cut can leave the Fourier fit's turn off by more
            // than the rounds bring back.
            const auto& map_ring = maps.ring(e.level, e.map, workspace.map_ring);
            ring_alignment a = refine_alignment(candidate.ring, map_ring, e.ratio, e.shift, e.mirrored);
            for (const double turn : {TURNED_START, -TURNED_START}) {
                const ring_alignment cheap = slid(candidate.ring, map_ring, e.ratio * std::polar(1.0, turn), e.mirrored);
                if (!(cheap.distance < a.distance)) continue;
                const ring_alignment b = refine_alignment(candidate.ring, map_ring, cheap.ratio, cheap.shift, e.mirrored);
                if (b.distance < a.distance) a = b;
            }
            e.ratio = a.ratio;
            e.shift = a.shift;
            e.score = a.distance;
        }
        std::sort(entries.begin(), entries.end(), by_score);
        entries.resize(std::min(entries.size(), wanted));
        return entries;
    }
    std::sort(entries.begin(), entries.end(), by_score);
    return entries;
}

}  // namespace fdmatch
