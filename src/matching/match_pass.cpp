#include "matching/match_pass.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contour/resample.h"
#include "matching/harmonic_stage.h"
#include "matching/series_keeper.h"
#include "matching/worker_stages.h"

namespace fdmatch {

namespace {

void resample_list(polylist_type& list, workspace& ws, trace_writer* trace) {
    for (int i = 0; i < list.num_poly; ++i) {
        resample_polygon(list.list[i], ws.resample);
        if (trace != nullptr) trace->resampled(list.list[i]);
    }
}

// Every polygon's harmonics, its series shown to `trace` and, for a map
// list (`map_trace` given), its harmonics after them; the series kept in
// `expansions` when given.
void expand_list(polylist_type& list, workspace& ws, trace_writer* trace, trace_writer* map_trace,
                 pass_expansions* expansions) {
    std::vector<series_keeper> kept(expansions != nullptr ? static_cast<std::size_t>(list.num_poly)
                                                          : 0);
    for (int i = 0; i < list.num_poly; ++i) {
        poly_type& polygon = list.list[i];
        if (expansions != nullptr) {
            series_keeper& keeper = kept[static_cast<std::size_t>(i)];
            polygon_harmonics(polygon, ws.series, trace != nullptr ? &keeper : nullptr);
            if (trace != nullptr) keeper.show(*trace);
        } else {
            polygon_harmonics(polygon, ws.series, trace);
        }
        if (map_trace != nullptr) map_trace->map_harmonics(polygon);
    }
    if (expansions != nullptr) expansions->keep(list, std::move(kept), trace != nullptr);
}

// What the harmonic stage would show of lists it expanded before, in its
// order: the resampled polygons, the map list's first, then the series.
void show_kept_expansions(polylist_type& candidates, polylist_type& maps,
                          const pass_expansions& expansions, workspace& ws, trace_writer* trace) {
    if (trace == nullptr) return;
    for (int j = 0; j < maps.num_poly; ++j) trace->resampled(maps.list[j]);
    for (int i = 0; i < candidates.num_poly; ++i) trace->resampled(candidates.list[i]);
    show_series_here(candidates, maps, expansions.series_in_order(candidates, maps), ws.series,
                     *trace);
}

void keep_means(const polylist_type& list, double (&means)[MAX_POLYGONS][2]) {
    for (int i = 0; i < list.num_poly; ++i) {
        means[i][0] = list.list[i].harmonic.a0;
        means[i][1] = list.list[i].harmonic.c0;
    }
}

// Every pair on this thread, the groups side by side. The first pair of a
// group shows its values to the pass's trace itself, the others to traces
// of their own whose text follows it; a trace that can't be split has the
// pairs one by one.
void score_pairs_here(const polylist_type& candidates, const polylist_type& maps,
                      const pair_fit& fit, workspace& ws, trace_writer* trace,
                      pass_result& result) {
    std::unique_ptr<pair_text_trace> kept[PAIR_LANES];
    trace_writer* lane_traces[PAIR_LANES] = {trace, nullptr, nullptr, nullptr};
    if (trace != nullptr)
        for (int lane = 1; lane < PAIR_LANES; ++lane) {
            kept[lane] = trace->make_pair_trace();
            if (kept[lane] == nullptr) {
                for (int i = 0; i < candidates.num_poly; ++i)
                    for (int j = 0; j < maps.num_poly; ++j)
                        record_pair(result, fit, i, j, fit.fit(candidates, i, maps, j, ws, trace));
                return;
            }
            lane_traces[lane] = kept[lane].get();
        }
    const pair_groups groups(candidates.num_poly, maps.num_poly);
    std::string text;
    for (int item = 0; item < groups.count(); ++item) {
        const pair_group g = groups.group(item);
        pair_score score[PAIR_LANES];
        fit.fit_side_by_side(candidates, g.cand, maps, g.first_map, g.lanes, ws, lane_traces,
                             score);
        for (int lane = 0; lane < g.lanes; ++lane) {
            if (lane > 0 && trace != nullptr) {
                kept[lane]->take_text(text);
                trace->pair_text(text);
            }
            record_pair(result, fit, g.cand, g.first_map + lane, score[lane]);
        }
    }
}

}  // namespace

pass_result match_pass(polylist_type& candidates, polylist_type& maps, const pair_fit& fit,
                       workspace& ws, trace_writer* trace, pass_workers* workers,
                       pass_expansions* expansions) {
    if (expansions != nullptr && expansions->holds(candidates) && expansions->holds(maps)) {
        const bool on_workers = workers != nullptr && workers->threads() > 1 && trace != nullptr &&
                                show_expansions_on_workers(candidates, maps, *expansions, *trace,
                                                           *workers);
        if (!on_workers) show_kept_expansions(candidates, maps, *expansions, ws, trace);
        return score_pairs(candidates, maps, fit, ws, trace, workers);
    }
    if (workers != nullptr && workers->threads() > 1) {
        harmonics_on_workers(candidates, maps, trace, *workers, expansions);
        return score_pairs(candidates, maps, fit, ws, trace, workers);
    }
    resample_list(maps, ws, trace);
    resample_list(candidates, ws, trace);
    expand_list(candidates, ws, trace, nullptr, expansions);
    expand_list(maps, ws, trace, trace, expansions);
    return score_pairs(candidates, maps, fit, ws, trace, workers);
}

pass_result score_pairs(const polylist_type& candidates, const polylist_type& maps,
                        const pair_fit& fit, workspace& ws, trace_writer* trace,
                        pass_workers* workers) {
    pass_result result;
    result.cand_count = candidates.num_poly;
    result.map_count = maps.num_poly;
    result.best_score = fit.no_pair_score();
    const bool threaded = workers != nullptr && workers->threads() > 1 &&
                          score_pairs_on_workers(candidates, maps, fit, trace, *workers, result);
    if (!threaded) {
        fit.prepare(candidates, maps, ws);
        score_pairs_here(candidates, maps, fit, ws, trace, result);
    }
    keep_means(candidates, result.cand_mean);
    keep_means(maps, result.map_mean);
    if (trace != nullptr) trace->pass_best(result.best_cand, result.best_map, result.best_score);
    return result;
}

}  // namespace fdmatch
