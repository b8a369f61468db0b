// The normal products of four pairs, as a refinement round makes them: each
// pair's design matrix stored, transposed and multiplied (the plain route a
// single pair takes), against the four side by side in the lanes, on plain
// doubles, two lanes (SSE2) and four (AVX2). The whole run's share is what
// bench/portable_ab.sh and bench/capacity_ab.sh measure.
#include <benchmark/benchmark.h>

#include "estimate/least_squares.h"
#include "estimate/pair_lane_products.h"
#include "star_harmonics.h"

using namespace fdmatch;

namespace {

const similarity_parameters four_parameters[PAIR_LANES] = {
    {1.9, 0.3, -0.2}, {2.1, 0.25, -0.1}, {1.7, 0.4, -0.3}, {2.0, 0.2, -0.25}};

void four_pairs_through_the_stored_matrix(benchmark::State& state) {
    const star_harmonics h = prepare_star_harmonics();
    row_matrix design = dmatrix(0, ROWS, 0, 3);
    row_matrix observed = dmatrix(0, ROWS, 0, 1);
    lsq_workspace ws;
    for (auto _ : state) {
        for (const similarity_parameters& p : four_parameters) {
            amatrix(design, h.candidate.a, h.candidate.b, h.candidate.c, h.candidate.d, HARMONICS,
                    p, nullptr);
            bmatmap(observed, h.map.a, h.map.b, h.map.c, h.map.d, HARMONICS);
            transpose(ROWS, 3, design, ws.atrans);
            matrix_mult(3, ROWS, 1, ws.atrans, observed, ws.atobs);
            matrix_mult(3, ROWS, 3, ws.atrans, design, ws.ata);
            benchmark::DoNotOptimize(ws.ata[2][2]);
        }
    }
}

void four_pairs_side_by_side(benchmark::State& state) {
    const lane_width width = static_cast<lane_width>(state.range(0));
    if (!runs_lane_width(width)) {
        state.SkipWithError("this build or processor has no lanes of this width");
        return;
    }
    const star_harmonics h = prepare_star_harmonics();
    const double* aa[PAIR_LANES] = {h.map.a, h.map.a, h.map.a, h.map.a};
    const double* bb[PAIR_LANES] = {h.map.b, h.map.b, h.map.b, h.map.b};
    const double* cc[PAIR_LANES] = {h.map.c, h.map.c, h.map.c, h.map.c};
    const double* dd[PAIR_LANES] = {h.map.d, h.map.d, h.map.d, h.map.d};
    lane_observations obs;
    interleave_observations(aa, bb, cc, dd, PAIR_LANES, HARMONICS, obs);
    normal_sums sums[PAIR_LANES];
    for (auto _ : state) {
        design_normal_products_of_pairs(h.candidate.a, h.candidate.b, h.candidate.c,
                                        h.candidate.d, obs, HARMONICS, four_parameters, sums,
                                        width);
        benchmark::DoNotOptimize(sums[3].at_a[2][2]);
    }
}

}  // namespace

BENCHMARK(four_pairs_through_the_stored_matrix)->Name("pair_lanes/stored_matrix");
BENCHMARK(four_pairs_side_by_side)
    ->Name("pair_lanes/side_by_side_plain_doubles")
    ->Arg(static_cast<int>(lane_width::one));
BENCHMARK(four_pairs_side_by_side)
    ->Name("pair_lanes/side_by_side_two_lanes")
    ->Arg(static_cast<int>(lane_width::two));
BENCHMARK(four_pairs_side_by_side)
    ->Name("pair_lanes/side_by_side_four_lanes")
    ->Arg(static_cast<int>(lane_width::four));
