// The robust fit over a 40 x 40 scoring: glyph outlines against turned,
// scaled, re-started and disturbed copies of themselves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "bench_polygons.h"
#include "contour/fourier.h"
#include "contour/resample.h"
#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"
#include "estimate/robust_fit.h"

using namespace fdmatch;

namespace {

// Beside this file, so that the benchmark runs from any directory.
std::string glyph_file() {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../tests/fixtures/tools/outlines/glyph_outlines.txt";
}

// Filled once by prepare and only read by the timed loop; candidates[i] comes from the same glyph
// as maps[i].
polylist_type glyphs;
harmonic_descriptor maps[MAX_POLYGONS];
harmonic_descriptor candidates[MAX_POLYGONS];
int count = 0;

// Resamples the polygon in place, so the caller loses its original points; the coefficients are
// then taken over the resampled count.
void describe(poly_type& polygon, harmonic_descriptor& out) {
    resample_polygon(polygon, bench_workspace().resample);
    harmonic_type& h = polygon.harmonic;
    fourier_coefficients(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points, bench_workspace().series);
    fourier_coefficients(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points, bench_workspace().series);
    describe_harmonics(h, ROBUST_DEFAULT_HARMONICS, out);
}

void prepare() {
    // The benchmark library may call the function several times while it settles the iteration
    // count, so the descriptions are kept between calls.
    if (count > 0) return;
    load_polygons(glyphs, glyph_file().c_str());
    count = glyphs.num_poly;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> angle(-3.14159, 3.14159), scale(0.3, 3), noise(0, 1);
    static poly_type copy;
    for (int i = 0; i < count; ++i) {
        // A turned, scaled copy started half-way round, with noise of about
        // 2 % of the size.
        const poly_type& source = glyphs.list[i];
        const int n = source.num_points - 1;
        const double t = angle(rng), s = scale(rng);
        copy.num_points = source.num_points;
        for (int k = 0; k <= n; ++k) {
            // The last point of a closed outline repeats the first, so the walk wraps modulo n:
            // with n = 100, k = 0 takes point 50, k = 50 takes point 0 and k = 100 takes point 50
            // again, closing the copy up to its noise.
            const pt_type& p = source.points[(k + n / 2) % n];
            // The noise is multiplied by s too, so the disturbance relative to the glyph is alike
            // at every scale.
            copy.points[k] = {s * (std::cos(t) * p.x - std::sin(t) * p.y) + 30 * s * noise(rng),
                              s * (std::sin(t) * p.x + std::cos(t) * p.y) + 30 * s * noise(rng), 1, 0};
        }
        describe(copy, candidates[i]);
        // The glyph is described only after its copy is made, because describing overwrites the
        // points the copy reads.
        describe(glyphs.list[i], maps[i]);
    }
}

void robust_scoring_40_by_40(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) total += robust_fit(candidates[i], maps[j]).score;
        benchmark::DoNotOptimize(total);
    }
    state.counters["pairs"] = count * count;
    // The inverted rate is seconds per pair: 1600 pairs in 8 ms give 5e-6.
    state.counters["per_pair_us"] = benchmark::Counter(
        static_cast<double>(count * count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(robust_scoring_40_by_40)->Unit(benchmark::kMillisecond);

}  // namespace
