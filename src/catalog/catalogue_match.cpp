// The catalogue match: candidates searched independently on worker threads,
// each result written to its own slot, so the rows never depend on the
// thread count; then each candidate's best, or the one-to-one assignment.
#include "catalog/catalogue_match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "catalog/assignment.h"
#include "catalog/candidate_search.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;

// The entry's normalised-frame alignment carried back to the original
// coordinates of both outlines.
similarity_transform transform_of(const shortlist_entry& e, const shape_descriptor& candidate,
                                  const shape_descriptor& map) {
    const cplx candidate_centre(candidate.centroid.x,
                                e.mirrored ? -candidate.centroid.y : candidate.centroid.y);
    const cplx map_centre(map.centroid.x, map.centroid.y);
    const cplx linear = e.ratio * (map.size / candidate.size);
    const cplx shift = map_centre + map.size * e.shift - linear * candidate_centre;
    double rotation = std::arg(linear);
    if (rotation <= -pi) rotation = pi;
    return {std::abs(linear), rotation, shift.real(), shift.imag()};
}

match_row row_of(std::size_t index, const std::vector<shortlist_entry>& entries,
                 std::size_t chosen, const shape_descriptor& candidate,
                 const map_catalogue& maps) {
    match_row row;
    row.candidate = index;
    if (chosen >= entries.size()) return row;
    const shortlist_entry& e = entries[chosen];
    const shape_descriptor& map = maps.shape(e.map);
    row.map = e.map;
    row.score = e.score;
    row.fourier_score = e.fourier_score;
    row.transform = transform_of(e, candidate, map);
    row.reversed = e.reversed;
    row.mirrored = e.mirrored;
    row.rms_distance = e.rms * map.size;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (j == chosen) continue;
        row.second_map = entries[j].map;
        row.second_score = entries[j].score;
        break;
    }
    return row;
}

std::vector<std::vector<shortlist_entry>> search_all(const map_catalogue& maps,
                                                     const std::vector<shape_descriptor>& candidates,
                                                     const match_options& options,
                                                     const match_progress& progress) {
    std::vector<std::vector<shortlist_entry>> results(candidates.size());
    unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
    threads = std::max(1u, threads);
    if (threads > candidates.size()) threads = static_cast<unsigned>(std::max<std::size_t>(1, candidates.size()));

    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex progress_lock;
    const auto work = [&]() {
        search_workspace workspace(maps.harmonics());
        for (;;) {
            const std::size_t c = next.fetch_add(1);
            if (c >= candidates.size()) return;
            results[c] = ranked_shortlist(maps, candidates[c], options, workspace);
            if (progress) {
                std::lock_guard<std::mutex> hold(progress_lock);
                progress(++done, candidates.size());
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return results;
}

// An unmatched candidate must cost more than any reshuffle that matches it,
// so with no limit it costs more than every edge together.
double unmatched_cost_of(const std::vector<assignment_edge>& edges, double max_score) {
    if (std::isfinite(max_score)) return max_score;
    double total = 1;
    for (const assignment_edge& e : edges) total += std::fabs(e.cost);
    return 2 * total;
}

}  // namespace

std::vector<match_row> match_described(const map_catalogue& maps,
                                       const std::vector<shape_descriptor>& candidates,
                                       const match_options& options,
                                       const match_progress& progress) {
    const std::vector<std::vector<shortlist_entry>> results =
        search_all(maps, candidates, options, progress);
    std::vector<match_row> rows;
    rows.reserve(candidates.size());
    if (options.assign == assign_mode::best) {
        for (std::size_t c = 0; c < candidates.size(); ++c)
            rows.push_back(row_of(c, results[c], 0, candidates[c], maps));
        return rows;
    }
    std::vector<assignment_edge> edges;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (const shortlist_entry& e : results[c]) edges.push_back({c, e.map, e.score});
    const std::vector<std::size_t> assigned =
        assign_one_to_one(candidates.size(), maps.size(), edges,
                          unmatched_cost_of(edges, options.max_score));
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        std::size_t chosen = results[c].size();
        for (std::size_t j = 0; j < results[c].size(); ++j)
            if (results[c][j].map == assigned[c]) chosen = j;
        rows.push_back(row_of(c, results[c], chosen, candidates[c], maps));
    }
    return rows;
}

std::vector<match_row> match_outlines(const std::vector<outline>& maps,
                                      const std::vector<outline>& candidates,
                                      const match_options& options) {
    map_catalogue catalogue(options.harmonics);
    for (const outline& m : maps) catalogue.add(m.points);
    std::vector<shape_descriptor> described;
    described.reserve(candidates.size());
    for (const outline& c : candidates) described.push_back(describe_outline(c.points, options.harmonics));
    return match_described(catalogue, described, options);
}

}  // namespace fdmatch
