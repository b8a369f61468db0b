// One candidate/map pair matched as a pass matches it: the closed-form
// start, 16 refinements over 128 harmonics and the score, with the
// console's working values formatted and then dropped.
#include <benchmark/benchmark.h>

#include "bench_polygons.h"
#include "common/console.h"
#include "contour/resample.h"
#include "driver/harmonic_stage.h"
#include "driver/pair_matching.h"

namespace {

// A discarding sink would skip the formatting, which a run does pay for;
// writing to /dev/null keeps it.
struct null_console {
    std::FILE* sink = std::fopen("/dev/null", "w");
    null_console() { console.attach(sink); }
    ~null_console() {
        console.discard();
        std::fclose(sink);
    }
};

void prepare() {
    make_star_polygon(map_polygons.list[0], 10000, 7, 300.0);
    make_star_polygon(can_polygons.list[0], 8000, 7, 150.0);
    map_polygons.num_poly = 1;
    can_polygons.num_poly = 1;
    resample_polygon(map_polygons.list[0]);
    resample_polygon(can_polygons.list[0]);
    polygon_harmonics(map_polygons.list[0]);
    polygon_harmonics(can_polygons.list[0]);
    allocate_work_matrices();
}

void pair_match_printed(benchmark::State& state) {
    prepare();
    null_console quiet;
    for (auto _ : state) {
        match_pair(0, 0);
        benchmark::DoNotOptimize(mse[0][0]);
    }
}

void pair_match_discarded(benchmark::State& state) {
    prepare();
    console.discard();
    for (auto _ : state) {
        match_pair(0, 0);
        benchmark::DoNotOptimize(mse[0][0]);
    }
}

}  // namespace

BENCHMARK(pair_match_printed)->Name("pair_match/console_to_dev_null")->Unit(benchmark::kMicrosecond);
BENCHMARK(pair_match_discarded)->Name("pair_match/console_discarded")->Unit(benchmark::kMicrosecond);
