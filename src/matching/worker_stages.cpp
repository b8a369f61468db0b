#include "matching/worker_stages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contour/resample.h"
#include "matching/harmonic_stage.h"
#include "matching/series_keeper.h"

namespace fdmatch {

namespace {

// The pairs of one candidate with up to PAIR_LANES maps, computed side by
// side on a worker and waiting to be handed over.
struct group_slot {
    pair_score score[PAIR_LANES];
    std::string text[PAIR_LANES];
};

// Groups held at once per worker: enough that a worker rarely waits for the
// writer while one long group is still being computed.
constexpr int SLOTS_PER_WORKER = 2;

}  // namespace

bool score_pairs_on_workers(const polylist_type& candidates, const polylist_type& maps,
                            const pair_fit& fit, trace_writer* trace, pass_workers& workers,
                            pass_result& result) {
    const pair_groups groups(candidates.num_poly, maps.num_poly);
    // No more workers than groups: a small pass starts and prepares few.
    const int threads = std::min(workers.threads(), groups.count());
    if (threads == 0) return true;
    std::vector<std::unique_ptr<pair_text_trace>> traces(
        static_cast<std::size_t>(threads * PAIR_LANES));
    if (trace != nullptr) {
        for (auto& t : traces) {
            t = trace->make_pair_trace();
            if (t == nullptr) return false;
        }
    }
    for (int w = 0; w < threads; ++w) fit.prepare(candidates, maps, workers.workspace_of(w));

    std::vector<group_slot> slots(static_cast<std::size_t>(SLOTS_PER_WORKER * threads));
    compute_in_order(
        groups.count(), threads, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            group_slot& s = slots[static_cast<std::size_t>(slot)];
            const pair_group g = groups.group(item);
            trace_writer* lane_traces[PAIR_LANES];
            for (int lane = 0; lane < PAIR_LANES; ++lane)
                lane_traces[lane] = traces[static_cast<std::size_t>(worker * PAIR_LANES + lane)].get();
            fit.fit_side_by_side(candidates, g.cand, maps, g.first_map, g.lanes,
                                 workers.workspace_of(worker), lane_traces, s.score);
            if (trace != nullptr)
                for (int lane = 0; lane < g.lanes; ++lane)
                    traces[static_cast<std::size_t>(worker * PAIR_LANES + lane)]->take_text(
                        s.text[lane]);
        },
        [&](int item, int slot) {
            group_slot& s = slots[static_cast<std::size_t>(slot)];
            const pair_group g = groups.group(item);
            for (int lane = 0; lane < g.lanes; ++lane) {
                if (trace != nullptr) trace->pair_text(s.text[lane]);
                record_pair(result, fit, g.cand, g.first_map + lane, s.score[lane]);
            }
        });
    return true;
}


void harmonics_on_workers(polylist_type& candidates, polylist_type& maps, trace_writer* trace,
                          pass_workers& workers, pass_expansions* expansions) {
    const int map_count = maps.num_poly;
    const int count = map_count + candidates.num_poly;
    auto polygon_of = [&](int item) -> poly_type& {
        return item < map_count ? maps.list[item] : candidates.list[item - map_count];
    };
    std::vector<series_keeper> kept(static_cast<std::size_t>(count));
    compute_in_order(
        count, workers.threads(), count,
        [&](int item, int worker, int) {
            workspace& ws = workers.workspace_of(worker);
            poly_type& polygon = polygon_of(item);
            resample_polygon(polygon, ws.resample);
            polygon_harmonics(polygon, ws.series,
                              trace != nullptr ? &kept[static_cast<std::size_t>(item)] : nullptr);
        },
        [&](int item, int) {
            if (trace != nullptr) trace->resampled(polygon_of(item));
        });
    if (trace != nullptr) {
        for (int i = 0; i < candidates.num_poly; ++i)
            kept[static_cast<std::size_t>(map_count + i)].show(*trace);
        for (int j = 0; j < map_count; ++j) {
            kept[static_cast<std::size_t>(j)].show(*trace);
            trace->map_harmonics(maps.list[j]);
        }
    }
    if (expansions != nullptr) {
        const auto maps_end = kept.begin() + map_count;
        expansions->keep(candidates, std::vector<series_keeper>(maps_end, kept.end()),
                         trace != nullptr);
        kept.resize(static_cast<std::size_t>(map_count));
        expansions->keep(maps, std::move(kept), trace != nullptr);
    }
}

}  // namespace fdmatch
