// The least-squares solve's products A^T b and A^T A over a 512-row design
// matrix: transposed, then one sum after the other, each a chain of
// 512 dependent additions, against one sweep over the rows that carries the
// nine distinct sums side by side, the way the solve forms them. Every sum keeps
// its terms and their order, so both give the same bits; the setup checks
// that before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "estimate/least_squares.h"
#include "estimate/similarity_model.h"
#include "matrix/matrix.h"
#include "star_harmonics.h"

using namespace fdmatch;

namespace {

row_matrix design = dmatrix(0, ROWS, 0, 3);
row_matrix observed = dmatrix(0, ROWS, 0, 1);
row_matrix atobs = dmatrix(0, 3, 0, 1);
row_matrix ata = dmatrix(0, 3, 0, 3);
row_matrix transposed = dmatrix(0, 3, 0, ROWS);
row_matrix swept_atobs = dmatrix(0, 3, 0, 1);
row_matrix swept_ata = dmatrix(0, 3, 0, 3);

void prepare() {
    const star_harmonics stars = prepare_star_harmonics();
    const harmonic_type& h = stars.candidate;
    amatrix(design, h.a, h.b, h.c, h.d, HARMONICS, star_parameters, nullptr);
    const harmonic_type& g = stars.map;
    bmatmap(observed, g.a, g.b, g.c, g.d, HARMONICS);
}

// The plain way: an explicit transpose, then one product after the other.
void current_products() {
    transpose(ROWS, 3, design, transposed);
    matrix_mult(3, ROWS, 1, transposed, observed, atobs);
    matrix_mult(3, ROWS, 3, transposed, design, ata);
}

bool same_bits() {
    current_products();
    normal_products(design, observed, ROWS, swept_atobs, swept_ata);
    for (int i = 0; i < 3; ++i)
        if (std::memcmp(&atobs[i][0], &swept_atobs[i][0], sizeof(double)) != 0) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::memcmp(&ata[i][j], &swept_ata[i][j], sizeof(double)) != 0) return false;
    return true;
}

void normal_products_current(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        current_products();
        benchmark::DoNotOptimize(ata[2][2]);
        benchmark::ClobberMemory();
    }
}

void normal_products_row_sweep(benchmark::State& state) {
    prepare();
    if (!same_bits()) {
        state.SkipWithError("the row sweep's sums differ from the solve's");
        return;
    }
    for (auto _ : state) {
        normal_products(design, observed, ROWS, swept_atobs, swept_ata);
        benchmark::DoNotOptimize(swept_ata[2][2]);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(normal_products_current)->Name("normal_products/sum_by_sum");
BENCHMARK(normal_products_row_sweep)->Name("normal_products/row_sweep");
