// Same-frame matching at scale: a generated block of side x side
// footprints against a survey of it (conflation_scene.h's errors), every
// candidate compared only with its neighbours. Reports the share named
// right beside the time; the shape-only match of the same small scene is
// there to compare with.
//
// FDMATCH_CONFLATION_SIDES lists the block sides to run (default
// "100,316": 10,000 and 100,000 footprints a side); a side of 1000 is a
// million against a million and needs several gigabytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "conflation_scene.h"
#include "fdmatch/match.h"

using namespace fdmatch;

namespace {

conflation_scene::scene scene_of(int side) {
    conflation_scene::scene_options options;
    options.rows = side;
    options.columns = side;
    options.missing = side * side / 100;
    options.added = side;
    return conflation_scene::make_scene(options);
}

double share_right(const conflation_scene::scene& scene, const std::vector<match_row>& rows) {
    std::size_t right = 0;
    for (std::size_t c = 0; c < rows.size(); ++c)
        if (rows[c].map == scene.truth[c] || (scene.truth[c] == conflation_scene::NO_TRUTH && rows[c].map == NO_MATCH))
            ++right;
    return static_cast<double>(right) / static_cast<double>(rows.size());
}

void run(benchmark::State& state, bool same_frame) {
    const conflation_scene::scene scene = scene_of(static_cast<int>(state.range(0)));
    match_options options;
    if (same_frame) {
        options.same_frame = true;
        options.min_scale = SAME_FRAME_MIN_SCALE;
        options.max_scale = SAME_FRAME_MAX_SCALE;
        options.max_rotation = SAME_FRAME_MAX_ROTATION_DEGREES * 3.141592653589793 / 180;
    }
    std::vector<match_row> rows;
    for (auto _ : state) {
        rows = match_outlines(scene.maps, scene.candidates, options);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["maps"] = static_cast<double>(scene.maps.size());
    state.counters["candidates"] = static_cast<double>(scene.candidates.size());
    state.counters["right"] = share_right(scene, rows);
}

std::vector<long> sides() {
    const char* listed = std::getenv("FDMATCH_CONFLATION_SIDES");
    std::stringstream text(listed != nullptr ? listed : "100,316");
    std::vector<long> out;
    std::string item;
    while (std::getline(text, item, ','))
        if (!item.empty()) out.push_back(std::atol(item.c_str()));
    return out;
}

const bool registered = [] {
    for (long side : sides())
        benchmark::RegisterBenchmark("same_frame_match", [](benchmark::State& s) { run(s, true); })
            ->Arg(side)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::RegisterBenchmark("shape_only_match", [](benchmark::State& s) { run(s, false); })
        ->Arg(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("same_frame_match_small", [](benchmark::State& s) { run(s, true); })
        ->Arg(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
