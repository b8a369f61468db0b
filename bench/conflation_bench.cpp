// Same-frame matching at scale: a generated block of side x side
// footprints against a survey of it (conflation_scene.h's errors), every
// candidate compared only with its neighbours. Reports the share named
// right beside the time, and the time's phases: describe (the map
// outlines described into a catalogue), index (until the first candidate
// is matched, which is when the spatial index over the map outlines is
// built) and match (the candidates described, searched and measured, and
// the catalogue freed), each with the cores it kept busy on average
// (processor time over wall time).
// The shape-only match of the same small scene is there to compare with,
// and the closest-point search the alignment spends most of its time in, on
// a footprint's ring, in each lane width this processor runs: searched in
// the plain order, and from the previous round's closest points.
//
// FDMATCH_CONFLATION_SIDES lists the block sides to run (default
// "100,316": 10,000 and 100,000 footprints a side); a side of 1000 is a
// million against a million and needs several gigabytes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/ring_closest_points.h"
#include "conflation_scene.h"
#include "fdmatch/catalogue.h"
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

// The candidates' points laid out as a caller's x, y arrays, and views of
// them.
struct candidate_arrays {
    std::vector<double> xy;
    std::vector<outline_view> views;
};

candidate_arrays arrays_of(const std::vector<outline>& outlines) {
    candidate_arrays out;
    for (const outline& o : outlines)
        for (const point2& p : o.points) {
            out.xy.push_back(p.x);
            out.xy.push_back(p.y);
        }
    std::size_t at = 0;
    for (const outline& o : outlines) {
        out.views.push_back({o.id, out.xy.data() + at, o.points.size()});
        at += 2 * o.points.size();
    }
    return out;
}

// A moment of the run: wall time, and the processor time of every thread
// of the process.
struct instant {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t processor = std::clock();
};

struct phase {
    double seconds = 0;
    double cores = 0;
};

phase between(const instant& from, const instant& to) {
    const double seconds = std::chrono::duration<double>(to.wall - from.wall).count();
    const double processor = static_cast<double>(to.processor - from.processor) / CLOCKS_PER_SEC;
    return {seconds, seconds > 0 ? processor / seconds : 0};
}

void run(benchmark::State& state, bool same_frame) {
    const conflation_scene::scene scene = scene_of(static_cast<int>(state.range(0)));
    const candidate_arrays candidates = arrays_of(scene.candidates);
    match_options options;
    if (same_frame) {
        options.same_frame = true;
        options.min_scale = SAME_FRAME_MIN_SCALE;
        options.max_scale = SAME_FRAME_MAX_SCALE;
        options.max_rotation = SAME_FRAME_MAX_ROTATION_DEGREES * 3.141592653589793 / 180;
    }
    std::vector<match_row> rows;
    phase describe, index, match;
    for (auto _ : state) {
        const instant start;
        instant described, first;
        {
            const catalogue maps = catalogue::build(scene.maps, options.harmonics, options.threads);
            described = instant();
            rows = match_catalogue(maps, candidates.views, options, [&](std::size_t done, std::size_t) {
                if (done == 1) first = instant();
            });
        }
        const instant end;
        benchmark::DoNotOptimize(rows.data());
        describe = between(start, described);
        index = between(described, first);
        match = between(first, end);
    }
    state.counters["maps"] = static_cast<double>(scene.maps.size());
    state.counters["candidates"] = static_cast<double>(scene.candidates.size());
    state.counters["right"] = share_right(scene, rows);
    state.counters["describe_s"] = describe.seconds;
    state.counters["describe_cores"] = describe.cores;
    state.counters["index_s"] = index.seconds;
    state.counters["index_cores"] = index.cores;
    state.counters["match_s"] = match.seconds;
    state.counters["match_cores"] = match.cores;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// A footprint's ring as the catalogue keeps it (128 samples round a 16 by
// 9 rectangle, normalised), and a survey of it a little turned and moved,
// as an alignment round meets it.
void closest_points_on_a_footprint(benchmark::State& state) {
    const lane_width width = static_cast<lane_width>(state.range(0));
    const bool guesses = state.range(1) != 0;
    if (!runs_lane_width(width)) {
        state.SkipWithError("lane width not run on this processor");
        return;
    }
    const auto rectangle = [](double turn, double dx, double wobble) {
        std::vector<std::complex<double>> out;
        const double w = 0.8, h = 0.45, perimeter = 4 * (w + h);
        for (int k = 0; k < 128; ++k) {
            const double s = perimeter * k / 128;
            std::complex<double> p = s < 2 * w             ? std::complex<double>(-w + s, -h)
                                     : s < 2 * w + 2 * h   ? std::complex<double>(w, -h + (s - 2 * w))
                                     : s < 4 * w + 2 * h   ? std::complex<double>(w - (s - 2 * w - 2 * h), h)
                                                           : std::complex<double>(-w, h - (s - 4 * w - 2 * h));
            p += wobble * std::sin(7.0 * k);
            out.push_back(std::polar(1.0, turn) * p + dx);
        }
        return out;
    };
    const std::vector<std::complex<double>> map = rectangle(0, 0, 0);
    const std::vector<std::complex<double>> survey = rectangle(0.03, 0.02, 0.01);
    ring_segments segments;
    segments.assign(map);
    std::vector<closest_point> found(survey.size());
    closest_points(segments, survey.data(), survey.size(), false, found.data(), width);
    for (auto _ : state) {
        closest_points(segments, survey.data(), survey.size(), guesses, found.data(), width);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(survey.size()));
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
    for (long width : {0L, 1L, 2L})
        for (long guesses : {0L, 1L})
            benchmark::RegisterBenchmark("closest_points_on_a_footprint", closest_points_on_a_footprint)
                ->Args({width, guesses})
                ->ArgNames({"lanes_log2", "guesses"});
    benchmark::RegisterBenchmark("same_frame_match_small", [](benchmark::State& s) { run(s, true); })
        ->Arg(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
