// The design matrix of 128 harmonics at one set of parameters: as the model
// builds it, two harmonics at a time in the lanes of a vector register,
// against the plain build one harmonic after the other. Both give the same
// bits (the setup checks that before timing); the cosines and sines stay one
// call each per harmonic in both.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_polygons.h"
#include "common/console.h"
#include "contour/resample.h"
#include "driver/harmonic_stage.h"
#include "estimate/literal_amatrix.h"
#include "estimate/similarity_model.h"
#include "matrix/matrix.h"

namespace {

constexpr int HARMONICS = 128;
constexpr int ROWS = 4 * HARMONICS;

row_matrix design = dmatrix(0, ROWS, 0, 3);
row_matrix plain = dmatrix(0, ROWS, 0, 3);

const harmonic_type& prepare() {
    console.discard();
    poly_type& can = can_polygons.list[0];
    make_star_polygon(can, 8000, 7, 150.0);
    resample_polygon(can);
    polygon_harmonics(can);
    sc0 = 1.9;
    teta0 = 0.3;
    deltat0 = -0.2;
    return can.harmonic;
}

bool same_bits(const harmonic_type& h) {
    amatrix(design, h.a, h.b, h.c, h.d, HARMONICS);
    literal_amatrix(plain, h.a, h.b, h.c, h.d, HARMONICS);
    for (int r = 0; r < ROWS; ++r)
        if (std::memcmp(design[r], plain[r], 3 * sizeof(double)) != 0) return false;
    return true;
}

void design_matrix_paired(benchmark::State& state) {
    const harmonic_type& h = prepare();
    if (!same_bits(h)) {
        state.SkipWithError("the model's design matrix differs from the plain build");
        return;
    }
    for (auto _ : state) {
        amatrix(design, h.a, h.b, h.c, h.d, HARMONICS);
        benchmark::ClobberMemory();
    }
}

void design_matrix_plain(benchmark::State& state) {
    const harmonic_type& h = prepare();
    for (auto _ : state) {
        literal_amatrix(plain, h.a, h.b, h.c, h.d, HARMONICS);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(design_matrix_paired)->Name("design_matrix/two_harmonics_a_time");
BENCHMARK(design_matrix_plain)->Name("design_matrix/harmonic_by_harmonic");
