// One refinement's normal products over 128 harmonics: the design matrix
// stored by amatrix and swept by normal_products, against the two in one
// loop with the block's cosines and sines taken first, on two lanes (SSE2)
// and on four (AVX2). All give the same bits (the setup checks that before
// timing).
#include <benchmark/benchmark.h>

#include <cstring>

#include "estimate/design_normal_products.h"
#include "estimate/least_squares.h"
#include "estimate/pair_lane_products.h"
#include "estimate/similarity_model.h"
#include "matrix/matrix.h"
#include "star_harmonics.h"

using namespace fdmatch;

namespace {

// Times the 3 by 3 normal matrix and the three right-hand sums of one least-squares step, computed
// in several ways from the same harmonics. The stored way works through the matrices declared
// here, shared by the whole file, while the fused ways write into a `normal_sums` owned by the
// caller. Every benchmark calls `prepare` first, and those that take a lane width compare their
// sums bit for bit with a reference before the timed loop, so a differing result is reported as an
// error instead of a time.
row_matrix design = dmatrix(0, ROWS, 0, 3);
row_matrix observed = dmatrix(0, ROWS, 0, 1);
row_matrix atobs = dmatrix(0, 3, 0, 1);
row_matrix ata = dmatrix(0, 3, 0, 3);

const similarity_parameters& parameters = star_parameters;

// Fills `observed`, which `stored` reads, so it must run before `stored` or `same_bits`. The
// design matrix is left out because building it is part of the work being timed.
void prepare() {
    const harmonic_type& g = prepare_star_harmonics().map;
    bmatmap(observed, g.a, g.b, g.c, g.d, HARMONICS);
}

// Two passes over the rows: the first writes the whole of `design`, the second reads it back
// together with `observed` and leaves the sums in `atobs` and `ata`.
void stored(const harmonic_type& h) {
    amatrix(design, h.a, h.b, h.c, h.d, HARMONICS, parameters, nullptr);
    normal_products(design, observed, ROWS, atobs, ata);
}

void fused(const harmonic_type& h, const harmonic_type& g, normal_sums& sums, lane_width width) {
    design_normal_products(h.a, h.b, h.c, h.d, g.a, g.b, g.c, g.d, HARMONICS, parameters, sums,
                           width);
}

// `g` has to be the harmonics that `observed` was filled from, or the two sides would describe
// different pairs. Comparing bytes is stricter than ==: 0.0 and -0.0 count as different.
bool same_bits(const harmonic_type& h, const harmonic_type& g, lane_width width) {
    stored(h);
    normal_sums sums;
    fused(h, g, sums, width);
    for (int i = 0; i < 3; ++i) {
        // `atobs` has one column, so its entries are compared one per row, while a row of `ata` is
        // three doubles side by side.
        if (std::memcmp(&atobs[i][0], &sums.at_b[i], sizeof(double)) != 0) return false;
        if (std::memcmp(ata[i], sums.at_a[i], 3 * sizeof(double)) != 0) return false;
    }
    return true;
}

void products_stored(benchmark::State& state) {
    prepare();
    const harmonic_type& h = bench_can_polygons().list[0].harmonic;
    for (auto _ : state) {
        stored(h);
        benchmark::DoNotOptimize(ata[2][2]);
        benchmark::ClobberMemory();
    }
}

void products_fused(benchmark::State& state, lane_width width) {
    prepare();
    const harmonic_type& h = bench_can_polygons().list[0].harmonic;
    const harmonic_type& g = bench_map_polygons().list[0].harmonic;
    // Tested before `same_bits`, which already runs the fused code at this width.
    if (width == lane_width::widest && !avx2_available()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    if (!same_bits(h, g, width)) {
        state.SkipWithError("the fused sums differ from the stored matrix's");
        return;
    }
    normal_sums sums;
    for (auto _ : state) {
        fused(h, g, sums, width);
        benchmark::DoNotOptimize(sums);
        benchmark::ClobberMemory();
    }
}

// Four pairs of one candidate, one by one on the fused path, against side
// by side (a pair in each lane).
void four_pairs_one_by_one(benchmark::State& state) {
    prepare();
    const harmonic_type& h = bench_can_polygons().list[0].harmonic;
    normal_sums sums[PAIR_LANES];
    for (auto _ : state) {
        for (int lane = 0; lane < PAIR_LANES; ++lane) {
            const harmonic_type& g = bench_map_polygons().list[lane].harmonic;
            // No width is passed, so the function's default applies.
            design_normal_products(h.a, h.b, h.c, h.d, g.a, g.b, g.c, g.d, HARMONICS, parameters,
                                   sums[lane]);
        }
        benchmark::DoNotOptimize(sums);
        benchmark::ClobberMemory();
    }
}

void four_pairs_side_by_side(benchmark::State& state, lane_width width) {
    prepare();
    if (width == lane_width::widest && !avx2_available()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    const harmonic_type& h = bench_can_polygons().list[0].harmonic;
    // One pointer per lane for each coefficient: entry k belongs to map k, and the candidate is
    // common to all lanes.
    const double *aa[PAIR_LANES], *bb[PAIR_LANES], *cc[PAIR_LANES], *dd[PAIR_LANES];
    normal_sums one[PAIR_LANES];
    for (int lane = 0; lane < PAIR_LANES; ++lane) {
        const harmonic_type& g = bench_map_polygons().list[lane].harmonic;
        aa[lane] = g.a;
        bb[lane] = g.b;
        cc[lane] = g.c;
        dd[lane] = g.d;
        design_normal_products(h.a, h.b, h.c, h.d, g.a, g.b, g.c, g.d, HARMONICS, parameters,
                               one[lane]);
    }
    static lane_observations obs;
    // Interleaved once, ahead of the loop, so the side-by-side time leaves out the cost of this
    // rearrangement.
    interleave_observations(aa, bb, cc, dd, PAIR_LANES, HARMONICS, obs);
    const similarity_parameters p[PAIR_LANES] = {parameters, parameters, parameters, parameters};
    normal_sums sums[PAIR_LANES];
    design_normal_products_of_pairs(h.a, h.b, h.c, h.d, obs, HARMONICS, p, sums, width);
    // Lane k must equal pair k computed alone; one comparison covers all lanes.
    if (std::memcmp(sums, one, sizeof sums) != 0) {
        state.SkipWithError("the sums side by side differ from each pair's alone");
        return;
    }
    for (auto _ : state) {
        design_normal_products_of_pairs(h.a, h.b, h.c, h.d, obs, HARMONICS, p, sums, width);
        benchmark::DoNotOptimize(sums);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(four_pairs_one_by_one)->Name("design_normal_products/four_pairs_one_by_one");
BENCHMARK_CAPTURE(four_pairs_side_by_side, two, lane_width::two)
    ->Name("design_normal_products/four_pairs_side_by_side_two_lanes");
BENCHMARK_CAPTURE(four_pairs_side_by_side, four, lane_width::widest)
    ->Name("design_normal_products/four_pairs_side_by_side_avx2");
BENCHMARK(products_stored)->Name("design_normal_products/stored_matrix");
BENCHMARK_CAPTURE(products_fused, two, lane_width::two)
    ->Name("design_normal_products/fused_two_lanes");
BENCHMARK_CAPTURE(products_fused, four, lane_width::widest)
    ->Name("design_normal_products/fused_four_lanes_avx2");
