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


namespace {

// The harmonic stage's lines shown on workers: each polygon's made by a
// polygon trace of its worker's, handed to the pass's trace in order. Two
// rounds, since the order differs: the resampled polygons, the map list's
// first, then the series, the candidates' first, each map polygon's
// followed by its harmonics.
class polygon_lines {
public:
    polygon_lines(trace_writer& trace, int threads) : trace_(trace) {
        traces_.resize(static_cast<std::size_t>(threads));
        for (auto& t : traces_) {
            t = trace.make_polygon_trace();
            if (t == nullptr) split_ = false;
        }
    }
    // Whether the pass's trace gave every worker a polygon trace.
    bool split() const { return split_; }
    polygon_text_trace& of(int worker) { return *traces_[static_cast<std::size_t>(worker)]; }
    trace_writer& trace() { return trace_; }

private:
    trace_writer& trace_;
    std::vector<std::unique_ptr<polygon_text_trace>> traces_;
    bool split_ = true;
};

// Polygons held at once per worker while their lines wait to be written.
constexpr int POLYGONS_PER_WORKER = 2;

// Polygon `item` of the series round, the candidates first; `is_map` tells
// which list it is from.
poly_type& series_polygon(polylist_type& candidates, polylist_type& maps, int item,
                          bool& is_map) {
    is_map = item >= candidates.num_poly;
    return is_map ? maps.list[item - candidates.num_poly] : candidates.list[item];
}

// One polygon's part of the series round: its series as kept, or rebuilt
// from its samples when nothing was kept, and a map polygon's harmonics.
template <class trace_kind>
void show_polygon_series(poly_type& polygon, bool is_map, const series_keeper* kept,
                         fourier_workspace& work, trace_kind& trace) {
    if (kept != nullptr)
        kept->show(trace);
    else
        polygon_harmonics(polygon, work, &trace);
    if (is_map) trace.map_harmonics(polygon);
}

const series_keeper* kept_of(const std::vector<const series_keeper*>& kept, int item) {
    return kept.empty() ? nullptr : kept[static_cast<std::size_t>(item)];
}

// The series round with each polygon's lines made on the workers.
void series_on_workers(polylist_type& candidates, polylist_type& maps,
                       const std::vector<const series_keeper*>& kept, pass_workers& workers,
                       polygon_lines& lines) {
    const int count = candidates.num_poly + maps.num_poly;
    const int threads = std::min(workers.threads(), count);
    if (threads == 0) return;
    std::vector<polygon_listing_text> slots(static_cast<std::size_t>(POLYGONS_PER_WORKER * threads));
    compute_in_order(
        count, threads, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            polygon_text_trace& t = lines.of(worker);
            bool is_map = false;
            poly_type& polygon = series_polygon(candidates, maps, item, is_map);
            show_polygon_series(polygon, is_map, kept_of(kept, item),
                                workers.workspace_of(worker).series, t);
            t.take_text(slots[static_cast<std::size_t>(slot)]);
        },
        [&](int, int slot) { lines.trace().polygon_text(slots[static_cast<std::size_t>(slot)]); });
}

}  // namespace

void harmonics_on_workers(polylist_type& candidates, polylist_type& maps, trace_writer* trace,
                          pass_workers& workers, pass_expansions* expansions) {
    const int map_count = maps.num_poly;
    const int count = map_count + candidates.num_poly;
    auto polygon_of = [&](int item) -> poly_type& {
        return item < map_count ? maps.list[item] : candidates.list[item - map_count];
    };
    std::vector<series_keeper> kept(static_cast<std::size_t>(count));
    std::unique_ptr<polygon_lines> lines;
    if (trace != nullptr) {
        lines = std::make_unique<polygon_lines>(*trace, std::min(workers.threads(), count));
        if (!lines->split()) lines.reset();
    }
    const int slot_count = lines != nullptr ? POLYGONS_PER_WORKER * workers.threads() : count;
    std::vector<polygon_listing_text> slots(lines != nullptr ? static_cast<std::size_t>(slot_count) : 0);
    compute_in_order(
        count, workers.threads(), slot_count,
        [&](int item, int worker, int slot) {
            workspace& ws = workers.workspace_of(worker);
            poly_type& polygon = polygon_of(item);
            resample_polygon(polygon, ws.resample);
            polygon_harmonics(polygon, ws.series,
                              trace != nullptr ? &kept[static_cast<std::size_t>(item)] : nullptr);
            if (lines != nullptr) {
                polygon_text_trace& t = lines->of(worker);
                t.resampled(polygon);
                t.take_text(slots[static_cast<std::size_t>(slot)]);
            }
        },
        [&](int item, int slot) {
            if (lines != nullptr)
                trace->polygon_text(slots[static_cast<std::size_t>(slot)]);
            else if (trace != nullptr)
                trace->resampled(polygon_of(item));
        });
    if (trace != nullptr) {
        std::vector<const series_keeper*> in_order;
        for (int i = 0; i < candidates.num_poly; ++i)
            in_order.push_back(&kept[static_cast<std::size_t>(map_count + i)]);
        for (int j = 0; j < map_count; ++j) in_order.push_back(&kept[static_cast<std::size_t>(j)]);
        if (lines != nullptr)
            series_on_workers(candidates, maps, in_order, workers, *lines);
        else
            show_series_here(candidates, maps, in_order, workers.workspace_of(0).series, *trace);
    }
    if (expansions != nullptr) {
        const auto maps_end = kept.begin() + map_count;
        expansions->keep(candidates, std::vector<series_keeper>(maps_end, kept.end()),
                         trace != nullptr);
        kept.resize(static_cast<std::size_t>(map_count));
        expansions->keep(maps, std::move(kept), trace != nullptr);
    }
}

bool show_expansions_on_workers(polylist_type& candidates, polylist_type& maps,
                                const pass_expansions& expansions, trace_writer& trace,
                                pass_workers& workers) {
    const int map_count = maps.num_poly;
    const int count = map_count + candidates.num_poly;
    if (count == 0) return true;
    polygon_lines lines(trace, std::min(workers.threads(), count));
    if (!lines.split()) return false;
    const int threads = std::min(workers.threads(), count);
    std::vector<polygon_listing_text> slots(static_cast<std::size_t>(POLYGONS_PER_WORKER * threads));
    compute_in_order(
        count, threads, static_cast<int>(slots.size()),
        [&](int item, int worker, int slot) {
            polygon_text_trace& t = lines.of(worker);
            t.resampled(item < map_count ? maps.list[item] : candidates.list[item - map_count]);
            t.take_text(slots[static_cast<std::size_t>(slot)]);
        },
        [&](int, int slot) { trace.polygon_text(slots[static_cast<std::size_t>(slot)]); });
    series_on_workers(candidates, maps, expansions.series_in_order(candidates, maps), workers,
                      lines);
    return true;
}

void show_series_here(polylist_type& candidates, polylist_type& maps,
                      const std::vector<const series_keeper*>& kept, fourier_workspace& work,
                      trace_writer& trace) {
    const int count = candidates.num_poly + maps.num_poly;
    for (int item = 0; item < count; ++item) {
        bool is_map = false;
        poly_type& polygon = series_polygon(candidates, maps, item, is_map);
        show_polygon_series(polygon, is_map, kept_of(kept, item), work, trace);
    }
}

}  // namespace fdmatch
