// The design matrix of 128 harmonics at one set of parameters: as the model
// builds it, two harmonics at a time in the lanes of a vector register,
// against the plain build one harmonic after the other. Both give the same
// bits (the setup checks that before timing); the cosines and sines stay one
// call each per harmonic in both.
#include <benchmark/benchmark.h>

#include <cstring>

#include "estimate/similarity_model.h"
#include "literal/literal_amatrix.h"
#include "matrix/matrix.h"
#include "star_harmonics.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

row_matrix design = dmatrix(0, ROWS, 0, 3);
row_matrix plain = dmatrix(0, ROWS, 0, 3);

const similarity_parameters& parameters = star_parameters;

const harmonic_type& prepare() { return prepare_star_harmonics().candidate; }

bool same_bits(const harmonic_type& h) {
    amatrix(design, h.a, h.b, h.c, h.d, HARMONICS, parameters, nullptr);
    literal_amatrix(plain, h.a, h.b, h.c, h.d, HARMONICS, parameters);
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
        amatrix(design, h.a, h.b, h.c, h.d, HARMONICS, parameters, nullptr);
        benchmark::ClobberMemory();
    }
}

void design_matrix_plain(benchmark::State& state) {
    const harmonic_type& h = prepare();
    for (auto _ : state) {
        literal_amatrix(plain, h.a, h.b, h.c, h.d, HARMONICS, parameters);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(design_matrix_paired)->Name("design_matrix/two_harmonics_a_time");
BENCHMARK(design_matrix_plain)->Name("design_matrix/harmonic_by_harmonic");
