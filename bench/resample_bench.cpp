// Resampling a polygon at the capacity of 10000 points: the library's walk,
// which resumes from the previous sample's segment, against the literal walk
// that starts again from the first segment for every sample; and the
// measuring of its segments with the square roots taken two at a time
// against one get_distance per segment (A/B of the paired path).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_polygons.h"
#include "contour/resample.h"
#include "literal/literal_resample.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

poly_type original;
poly_type work;

void prepare(int points) {
    make_star_polygon(original, points, 7, 300.0);
    work = original;
}

// Resampling overwrites only the first 256 points, so restoring those and
// the count gives the walk its input back at little cost.
void restore() {
    std::copy(original.points, original.points + NUM_SAMPLES, work.points);
    work.num_points = original.num_points;
}

void resample_fast(poly_type& polygon) { resample_polygon(polygon, bench_workspace().resample); }

template <void (*resample)(poly_type&)>
void resample_capacity_polygon(benchmark::State& state) {
    prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        restore();
        resample(work);
        benchmark::DoNotOptimize(work.points[NUM_SAMPLES - 2]);
        benchmark::ClobberMemory();
    }
}

// One get_distance per segment, as the paired measuring must equal.
void measure_segments_one_by_one(const pt_type* points, int num_points, double* length, double* reach) {
    double running = 0.0;
    for (int j = 0; j < num_points - 1; ++j) {
        length[j] = get_distance(points[j], points[j + 1]);
        running += length[j];
        reach[j] = running;
    }
}

template <void (*measure)(const pt_type*, int, double*, double*)>
void measure_capacity_segments(benchmark::State& state) {
    prepare(MAX_POINTS);
    resample_workspace& scratch = bench_workspace().resample;
    for (auto _ : state) {
        measure(original.points, original.num_points, scratch.segment_length, scratch.segment_reach);
        benchmark::DoNotOptimize(scratch.segment_reach[MAX_POINTS - 2]);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_TEMPLATE(measure_capacity_segments, measure_segments)
    ->Name("segments/paired_square_roots")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(measure_capacity_segments, measure_segments_one_by_one)
    ->Name("segments/one_by_one")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(resample_capacity_polygon, resample_fast)
    ->Name("resample/fast")->Arg(MAX_POINTS)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(resample_capacity_polygon, literal_resample)
    ->Name("resample/literal")->Arg(MAX_POINTS)->Unit(benchmark::kMicrosecond);
