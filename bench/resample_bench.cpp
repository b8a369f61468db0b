// Resampling a polygon at the capacity of 10000 points: the library's walk,
// which resumes from the previous sample's segment, against the literal walk
// that starts again from the first segment for every sample.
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

}  // namespace

BENCHMARK_TEMPLATE(resample_capacity_polygon, resample_fast)
    ->Name("resample/fast")->Arg(MAX_POINTS)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(resample_capacity_polygon, literal_resample)
    ->Name("resample/literal")->Arg(MAX_POINTS)->Unit(benchmark::kMicrosecond);
