// The design matrix of 128 harmonics at one set of parameters: as the model
// builds it now, one harmonic after the other, against two harmonics at a
// time in the two lanes of a vector register. Each lane forms its entries
// from the same terms in the same order (IEEE arithmetic is the same in a
// lane as in a scalar register), so both give the same bits; the setup
// checks that before timing. The cosines and sines stay one call each per
// harmonic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench_polygons.h"
#include "common/console.h"
#include "contour/resample.h"
#include "driver/harmonic_stage.h"
#include "estimate/similarity_model.h"
#include "matrix/matrix.h"

namespace {

constexpr int HARMONICS = 128;
constexpr int ROWS = 4 * HARMONICS;

row_matrix design = dmatrix(0, ROWS, 0, 3);
row_matrix paired = dmatrix(0, ROWS, 0, 3);

typedef double lanes __attribute__((vector_size(16)));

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

void paired_design(double* const* trix, const double* a, const double* b, const double* c,
                   const double* d, int cnt) {
    const double s_scalar = sc0;
    const double C_scalar = std::cos(teta0);
    const double S_scalar = std::sin(teta0);
    const lanes s = {s_scalar, s_scalar};
    const lanes C = {C_scalar, C_scalar};
    const lanes S = {S_scalar, S_scalar};
    int k = 0;
    for (; k + 2 <= cnt; k += 2) {
        const double n0 = k + 1;
        const double n1 = k + 2;
        const double phase0 = n0 * deltat0;
        const double phase1 = n1 * deltat0;
        const lanes n = {n0, n1};
        const lanes Cn = {std::cos(phase0), std::cos(phase1)};
        const lanes Sn = {std::sin(phase0), std::sin(phase1)};
        const lanes ak = {a[k], a[k + 1]};
        const lanes bk = {b[k], b[k + 1]};
        const lanes ck = {c[k], c[k + 1]};
        const lanes dk = {d[k], d[k + 1]};
        lanes entry[4][3];
        entry[0][0] = ak * C * Cn + bk * C * Sn + -(ck * S * Cn) + -(dk * S * Sn);
        entry[0][1] = -(s * ak * S * Cn) + -(s * bk * S * Sn) + -(s * ck * C * Cn) + -(s * dk * C * Sn);
        entry[0][2] = -(n * s * ak * C * Sn) + n * s * bk * C * Cn + n * s * ck * S * Sn +
                      -(n * s * dk * S * Cn);
        entry[1][0] = bk * C * Cn + -(ak * C * Sn) + -(dk * S * Cn) + ck * S * Sn;
        entry[1][1] = -(s * bk * S * Cn) + s * ak * S * Sn + -(s * dk * C * Cn) + s * ck * C * Sn;
        entry[1][2] = -(n * s * bk * C * Sn) + -(n * s * ak * C * Cn) + n * s * dk * S * Sn +
                      n * s * ck * S * Cn;
        entry[2][0] = ck * C * Cn + dk * C * Sn + ak * S * Cn + bk * S * Sn;
        entry[2][1] = -(s * ck * S * Cn) + -(s * dk * S * Sn) + s * ak * C * Cn + s * bk * C * Sn;
        entry[2][2] = -(n * s * ck * C * Sn) + n * s * dk * C * Cn + -(n * s * ak * S * Sn) +
                      n * s * bk * S * Cn;
        entry[3][0] = dk * C * Cn + -(ck * C * Sn) + bk * S * Cn + -(ak * S * Sn);
        entry[3][1] = -(s * dk * S * Cn) + s * ck * S * Sn + s * bk * C * Cn + -(s * ak * C * Sn);
        entry[3][2] = -(n * s * dk * C * Sn) + -(n * s * ck * C * Cn) + -(n * s * bk * S * Sn) +
                      -(n * s * ak * S * Cn);
        for (int row = 0; row < 4; ++row) {
            double* first = trix[4 * k + row];
            double* second = trix[4 * k + 4 + row];
            for (int column = 0; column < 3; ++column) {
                first[column] = entry[row][column][0];
                second[column] = entry[row][column][1];
            }
        }
    }
    // An odd count leaves one harmonic, which the model's own code covers;
    // the benchmark's count is even.
}

bool same_bits(const harmonic_type& h) {
    amatrix(design, h.a, h.b, h.c, h.d, HARMONICS);
    paired_design(paired, h.a, h.b, h.c, h.d, HARMONICS);
    for (int r = 0; r < ROWS; ++r)
        if (std::memcmp(design[r], paired[r], 3 * sizeof(double)) != 0) return false;
    return true;
}

void design_matrix_current(benchmark::State& state) {
    const harmonic_type& h = prepare();
    for (auto _ : state) {
        amatrix(design, h.a, h.b, h.c, h.d, HARMONICS);
        benchmark::ClobberMemory();
    }
}

void design_matrix_paired(benchmark::State& state) {
    const harmonic_type& h = prepare();
    if (!same_bits(h)) {
        state.SkipWithError("the paired design matrix differs from the model's");
        return;
    }
    for (auto _ : state) {
        paired_design(paired, h.a, h.b, h.c, h.d, HARMONICS);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(design_matrix_current)->Name("design_matrix/harmonic_by_harmonic");
BENCHMARK(design_matrix_paired)->Name("design_matrix/two_harmonics_a_time");
