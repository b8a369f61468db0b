// The cosines and sines of a refinement's harmonic phases, n * deltat0 for
// the 128 harmonics of four pairs: four at a time in vector registers,
// against std::cos and std::sin argument by argument.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "estimate/harmonic_phases.h"

using namespace fdmatch;

namespace {

constexpr int HARMONICS = 128;
constexpr int PAIRS = 4;

// Many rounds' phases, so that no two calls see the same arguments.
std::vector<double> phases(int rounds) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> shift(-3.14159, 3.14159);
    std::vector<double> x(static_cast<std::size_t>(rounds) * HARMONICS * PAIRS);
    for (int r = 0; r < rounds; ++r) {
        double deltat0[PAIRS];
        for (double& d : deltat0) d = shift(random);
        for (int k = 0; k < HARMONICS; ++k)
            for (int lane = 0; lane < PAIRS; ++lane)
                x[(static_cast<std::size_t>(r) * HARMONICS + k) * PAIRS + lane] = (k + 1) * deltat0[lane];
    }
    return x;
}

template <bool VECTOR>
void harmonic_phases_of_four_pairs(benchmark::State& state) {
    constexpr int ROUNDS = 64;
    const std::vector<double> x = phases(ROUNDS);
    std::vector<double> c(x.size()), s(x.size());
    const int per_round = HARMONICS * PAIRS;
    int round = 0;
    for (auto _ : state) {
        const std::size_t at = static_cast<std::size_t>(round) * per_round;
        if (VECTOR) {
            cos_sin_of_many(&x[at], per_round, &c[at], &s[at]);
        } else {
            for (int i = 0; i < per_round; ++i) {
                c[at + i] = std::cos(x[at + i]);
                s[at + i] = std::sin(x[at + i]);
            }
        }
        benchmark::DoNotOptimize(c[at]);
        benchmark::DoNotOptimize(s[at + per_round - 1]);
        round = (round + 1) % ROUNDS;
    }
    state.SetItemsProcessed(state.iterations() * per_round);
}

BENCHMARK(harmonic_phases_of_four_pairs<true>)->Name("harmonic_phases/vector");
BENCHMARK(harmonic_phases_of_four_pairs<false>)->Name("harmonic_phases/library");

}  // namespace
