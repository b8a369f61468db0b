#include "matching/worker_stages.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contour/resample.h"
#include "matching/harmonic_stage.h"
#include "matching/series_keeper.h"

namespace fdmatch {

namespace {

// Polygons held at once per worker while their lines wait to be written.
constexpr int POLYGONS_PER_WORKER = 2;

// Where each worker shows the harmonic stage's lines of a polygon: inline,
// the pass's trace itself, so nothing is kept to hand over; on threads, a
// polygon trace of the worker's, whose lines are handed to the pass's trace
// in order.
class polygon_lines {
public:
    polygon_lines(trace_writer& trace, int threads) : trace_(trace) {
        if (threads > 1) {
            traces_.resize(static_cast<std::size_t>(threads));
            for (auto& t : traces_) t = trace.make_polygon_trace();
        }
    }
    polygon_trace& of(int worker) {
        if (traces_.empty()) return trace_;
        return *traces_[static_cast<std::size_t>(worker)];
    }
    // The lines `worker` made since the last call, into `out`.
    void take(int worker, polygon_listing_text& out) {
        if (!traces_.empty()) traces_[static_cast<std::size_t>(worker)]->take_text(out);
    }
    void hand_over(const polygon_listing_text& text) {
        if (!traces_.empty()) trace_.polygon_text(text);
    }

private:
    trace_writer& trace_;
    std::vector<std::unique_ptr<polygon_text_trace>> traces_;
};

int polygon_slots(pass_workers& workers) { return POLYGONS_PER_WORKER * workers.threads(); }

// Polygon `item` of the series round, the candidates first; `is_map` tells
// which list it is from.
poly_type& series_polygon(polylist_type& candidates, polylist_type& maps, int item,
                          bool& is_map) {
    is_map = item >= candidates.num_poly;
    return is_map ? maps.list[item - candidates.num_poly] : candidates.list[item];
}

// The series round: every polygon's series, the candidates' first, each map
// polygon's followed by its harmonics; the series as `kept` holds them in
// that order or, with `kept` empty, rebuilt from the polygons' samples.
void show_series(polylist_type& candidates, polylist_type& maps,
                 const std::vector<const series_keeper*>& kept, pass_workers& workers,
                 polygon_lines& lines) {
    std::vector<polygon_listing_text> slots(static_cast<std::size_t>(polygon_slots(workers)));
    workers.run().in_order(
        candidates.num_poly + maps.num_poly, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            polygon_trace& t = lines.of(worker);
            bool is_map = false;
            poly_type& polygon = series_polygon(candidates, maps, item, is_map);
            if (!kept.empty())
                kept[static_cast<std::size_t>(item)]->show(t);
            else
                polygon_harmonics(polygon, workers.workspace_of(worker).series, &t);
            if (is_map) t.map_harmonics(polygon);
            lines.take(worker, slots[static_cast<std::size_t>(slot)]);
        },
        [&](int, int slot) { lines.hand_over(slots[static_cast<std::size_t>(slot)]); });
}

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

void expand_on_workers(polylist_type& candidates, polylist_type& maps, trace_writer* trace,
                       pass_workers& workers, pass_expansions* expansions) {
    const int map_count = maps.num_poly;
    const int count = map_count + candidates.num_poly;
    auto polygon_of = [&](int item) -> poly_type& {
        return item < map_count ? maps.list[item] : candidates.list[item - map_count];
    };
    // Every polygon's series kept, to be shown after all are resampled.
    std::vector<series_keeper> kept(static_cast<std::size_t>(count));
    std::unique_ptr<polygon_lines> lines;
    if (trace != nullptr) lines = std::make_unique<polygon_lines>(*trace, workers.threads());
    std::vector<polygon_listing_text> slots(static_cast<std::size_t>(polygon_slots(workers)));
    workers.run().in_order(
        count, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            workspace& ws = workers.workspace_of(worker);
            poly_type& polygon = polygon_of(item);
            resample_polygon(polygon, ws.resample);
            polygon_harmonics(polygon, ws.series,
                              trace != nullptr ? &kept[static_cast<std::size_t>(item)] : nullptr);
            if (lines != nullptr) {
                lines->of(worker).resampled(polygon);
                lines->take(worker, slots[static_cast<std::size_t>(slot)]);
            }
        },
        [&](int, int slot) {
            if (lines != nullptr) lines->hand_over(slots[static_cast<std::size_t>(slot)]);
        });
    if (trace != nullptr) {
        std::vector<const series_keeper*> in_order;
        for (int i = 0; i < candidates.num_poly; ++i)
            in_order.push_back(&kept[static_cast<std::size_t>(map_count + i)]);
        for (int j = 0; j < map_count; ++j) in_order.push_back(&kept[static_cast<std::size_t>(j)]);
        show_series(candidates, maps, in_order, workers, *lines);
    }
    if (expansions != nullptr) {
        const auto maps_end = kept.begin() + map_count;
        expansions->keep(candidates, std::vector<series_keeper>(maps_end, kept.end()),
                         trace != nullptr);
        kept.resize(static_cast<std::size_t>(map_count));
        expansions->keep(maps, std::move(kept), trace != nullptr);
    }
}

void show_kept_on_workers(polylist_type& candidates, polylist_type& maps,
                          const pass_expansions& expansions, trace_writer& trace,
                          pass_workers& workers) {
    const int map_count = maps.num_poly;
    polygon_lines lines(trace, workers.threads());
    std::vector<polygon_listing_text> slots(static_cast<std::size_t>(polygon_slots(workers)));
    workers.run().in_order(
        map_count + candidates.num_poly, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            lines.of(worker).resampled(item < map_count ? maps.list[item]
                                                        : candidates.list[item - map_count]);
            lines.take(worker, slots[static_cast<std::size_t>(slot)]);
        },
        [&](int, int slot) { lines.hand_over(slots[static_cast<std::size_t>(slot)]); });
    show_series(candidates, maps, expansions.series_in_order(candidates, maps), workers, lines);
}

void score_pairs_on_workers(const polylist_type& candidates, const polylist_type& maps,
                            const pair_fit& fit, trace_writer* trace, pass_workers& workers,
                            pass_result& result) {
    const pair_groups groups(candidates.num_poly, maps.num_poly);
    const int threads = workers.threads();
    // Inline, the first pair of a group shows its values to the pass's trace
    // itself; the others, fitted beside it, to traces of their own whose
    // text follows it.
    const bool inline_lane = threads == 1;
    auto lane_trace_of = [&](int worker, int lane) { return worker * PAIR_LANES + lane; };
    std::vector<std::unique_ptr<pair_text_trace>> traces;
    if (trace != nullptr) {
        traces.resize(static_cast<std::size_t>(threads * PAIR_LANES));
        for (int w = 0; w < threads; ++w)
            for (int lane = inline_lane ? 1 : 0; lane < PAIR_LANES; ++lane)
                traces[static_cast<std::size_t>(lane_trace_of(w, lane))] = trace->make_pair_trace();
    }
    // Each worker prepares its workspace for the pass before its first pair.
    std::vector<char> prepared(static_cast<std::size_t>(threads), 0);
    std::vector<group_slot> slots(static_cast<std::size_t>(SLOTS_PER_WORKER * threads));
    workers.run().in_order(
        groups.count(), static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            workspace& ws = workers.workspace_of(worker);
            char& ready = prepared[static_cast<std::size_t>(worker)];
            if (ready == 0) {
                fit.prepare(candidates, maps, ws);
                ready = 1;
            }
            group_slot& s = slots[static_cast<std::size_t>(slot)];
            const pair_group g = groups.group(item);
            trace_writer* lane_traces[PAIR_LANES] = {nullptr, nullptr, nullptr, nullptr};
            if (trace != nullptr)
                for (int lane = 0; lane < PAIR_LANES; ++lane)
                    lane_traces[lane] =
                        inline_lane && lane == 0
                            ? trace
                            : traces[static_cast<std::size_t>(lane_trace_of(worker, lane))].get();
            fit.fit_side_by_side(candidates, g.cand, maps, g.first_map, g.lanes, ws, lane_traces,
                                 s.score);
            if (trace != nullptr)
                for (int lane = inline_lane ? 1 : 0; lane < g.lanes; ++lane)
                    traces[static_cast<std::size_t>(lane_trace_of(worker, lane))]->take_text(
                        s.text[lane]);
        },
        [&](int item, int slot) {
            group_slot& s = slots[static_cast<std::size_t>(slot)];
            const pair_group g = groups.group(item);
            for (int lane = 0; lane < g.lanes; ++lane) {
                if (trace != nullptr && !(inline_lane && lane == 0)) trace->pair_text(s.text[lane]);
                record_pair(result, fit, g.cand, g.first_map + lane, s.score[lane]);
            }
        });
}

}  // namespace fdmatch
