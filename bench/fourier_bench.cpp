// The Fourier series of one coordinate of a 256-sample contour: the library's
// series over cached cosine and sine tables against direct evaluation, one
// cosine and one sine per term. The library's listing goes to a discarding
// sink, so both sides do the same arithmetic and nothing else.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_polygons.h"
#include "contour/fourier.h"
#include "contour/resample.h"
#include "literal/literal_fourier.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

poly_type contour;
double a[MAX_HARMONICS];
double b[MAX_HARMONICS];
std::string listing;  // the plain series lists itself as text

void prepare() {
    make_star_polygon(contour, 2000, 5, 120.0);
    resample_polygon(contour, bench_workspace().resample);
}

void fourier_cached(benchmark::State& state) {
    prepare();
    double a0 = 0;
    for (auto _ : state) {
        fourier(a, b, contour.points, &a0, 0, NUM_SAMPLES, bench_workspace().series, nullptr);
        benchmark::DoNotOptimize(a0);
        benchmark::ClobberMemory();
    }
}

void fourier_direct(benchmark::State& state) {
    prepare();
    double a0 = 0;
    for (auto _ : state) {
        listing.clear();
        literal_fourier(a, b, contour.points, &a0, 0, NUM_SAMPLES, listing);
        benchmark::DoNotOptimize(a0);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(fourier_cached)->Name("fourier/cached")->Unit(benchmark::kMicrosecond);
BENCHMARK(fourier_direct)->Name("fourier/direct")->Unit(benchmark::kMicrosecond);
