// One candidate/map pair matched as a pass matches it: the closed-form
// start, 16 refinements over 128 harmonics and the score, with the
// console's working values formatted and then dropped, and with no trace.
#include <benchmark/benchmark.h>

#include "bench_polygons.h"
#include "common/text_sink.h"
#include "contour/resample.h"
#include "driver/console_trace.h"
#include "driver/listing_files.h"
#include "matching/harmonic_stage.h"
#include "matching/pair_matching.h"

using namespace fdmatch;

namespace {

// A discarding sink would skip the formatting, which a run does pay for;
// writing to /dev/null keeps it.
struct null_console {
    std::FILE* sink = std::fopen("/dev/null", "w");
    text_sink console;
    listing_files listings;
    console_trace trace{console, listings};
    null_console() { console.attach(sink); }
    ~null_console() {
        console.close();
        std::fclose(sink);
    }
};

polylist_type& map_polygons = bench_map_polygons();
polylist_type& can_polygons = bench_can_polygons();

void prepare() {
    make_star_polygon(map_polygons.list[0], 10000, 7, 300.0);
    make_star_polygon(can_polygons.list[0], 8000, 7, 150.0);
    map_polygons.num_poly = 1;
    can_polygons.num_poly = 1;
    workspace& ws = bench_workspace();
    resample_polygon(map_polygons.list[0], ws.resample);
    resample_polygon(can_polygons.list[0], ws.resample);
    polygon_harmonics(map_polygons.list[0], ws.series, nullptr);
    polygon_harmonics(can_polygons.list[0], ws.series, nullptr);
}

void pair_match_printed(benchmark::State& state) {
    prepare();
    const auto quiet = std::make_unique<null_console>();
    for (auto _ : state) {
        const pair_score s = match_pair(can_polygons.list[0], 0, map_polygons.list[0], 0,
                                        bench_workspace(), &quiet->trace);
        benchmark::DoNotOptimize(s.score);
    }
}

void pair_match_untraced(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        const pair_score s = match_pair(can_polygons.list[0], 0, map_polygons.list[0], 0,
                                        bench_workspace(), nullptr);
        benchmark::DoNotOptimize(s.score);
    }
}

}  // namespace

BENCHMARK(pair_match_printed)->Name("pair_match/console_to_dev_null")->Unit(benchmark::kMicrosecond);
BENCHMARK(pair_match_untraced)->Name("pair_match/no_trace")->Unit(benchmark::kMicrosecond);
