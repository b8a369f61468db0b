// The Fourier series of one coordinate of a 256-sample contour: the library's
// series over cached cosine and sine tables against direct evaluation, one
// cosine and one sine per term. The library's listing goes to a discarding
// sink, so both sides do the same arithmetic and nothing else.
//
// Then the phase fit of 32 harmonics as a catalogue search makes it, over
// pairs of which a quarter are near matches: the fit as first written
// (dense transform, bit-reversal pass), the fit over the pruned transform,
// and the lanes' half and full grids with the fit finishing only what they
// leave, at no limit and under one that rejects most pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench_polygons.h"
#include "contour/fourier.h"
#include "contour/resample.h"
#include "literal/literal_fourier.h"
#include "estimate/phase_fit_lanes.h"
#include "../tests/estimate/literal_phase_fit.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

// Times two separate steps, each against a plainer counterpart. The Fourier benchmarks resample
// one contour and write its coefficients into the same `a` and `b`. The phase fit benchmarks all
// walk the same fixed set of pairs, built on first use, and take their limit from the benchmark's
// argument, so their rates in pairs per second can be compared directly. The lanes variant bounds
// a batch of pairs first and calls the single-pair fit just for those the bounds do not settle.
poly_type contour;
double a[MAX_HARMONICS];
double b[MAX_HARMONICS];
std::string listing;  // the plain series lists itself as text

// Makes the contour afresh on each call, so a contour that was already resampled is not resampled
// again and both benchmarks start from the same points.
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
        // Emptied on each pass so that text from earlier iterations cannot pile up in memory.
        listing.clear();
        literal_fourier(a, b, contour.points, &a0, 0, NUM_SAMPLES, listing);
        benchmark::DoNotOptimize(a0);
        benchmark::ClobberMemory();
    }
}

constexpr int FIT_HARMONICS = 32;
constexpr std::size_t FIT_PAIRS = 1024;
// Must divide `FIT_PAIRS`, since the lanes loop hands over full batches without handling a
// remainder: 1024 / 16 gives 64 batches.
constexpr std::size_t FIT_BATCH = 16;

// Entry i of `candidates` is fitted to entry i of `maps`; each entry holds two runs of
// `FIT_HARMONICS` coefficients, one after the other.
struct fit_pairs {
    std::vector<std::vector<std::complex<double>>> candidates, maps;
};

// The static is built once, outside any timed loop, and shared by the three fits. The seed is
// fixed, but the output of std::normal_distribution may differ between standard libraries, so the
// values repeat only with the same library.
const fit_pairs& pairs() {
    static const fit_pairs p = [] {
        fit_pairs out;
        std::mt19937 random(5);
        std::normal_distribution<double> normal;
        const auto harmonics = [&] {
            std::vector<std::complex<double>> h(2 * FIT_HARMONICS);
            for (std::size_t j = 0; j < h.size(); ++j) {
                // The harmonic number restarts with the second run: j = 0 gives 1, j = 31 gives 32
                // and j = 32 gives 1 again. Dividing by it makes the higher harmonics smaller.
                const double n = static_cast<double>(j % FIT_HARMONICS + 1);
                h[j] = std::complex<double>(normal(random), normal(random)) / n;
            }
            return h;
        };
        for (std::size_t i = 0; i < FIT_PAIRS; ++i) {
            out.candidates.push_back(harmonics());
            std::vector<std::complex<double>> m = harmonics();
            // For i = 0, 4, 8 and so on, 256 pairs in all, the map becomes its candidate times 0.6
            // + 0.8i plus 2% of its own random draw. That factor has modulus 1 (0.36 + 0.64), so
            // it turns the shape by about 53 degrees without scaling it.
            if (i % 4 == 0)
                for (std::size_t j = 0; j < m.size(); ++j)
                    m[j] = out.candidates.back()[j] * std::complex<double>(0.6, 0.8) + 0.02 * m[j];
            out.maps.push_back(m);
        }
        return out;
    }();
    return p;
}

double fit_limit(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100; }

void phase_fit_literal(benchmark::State& state) {
    const fit_pairs& p = pairs();
    literal_fit::phase_fit_workspace workspace(FIT_HARMONICS);
    const double limit = fit_limit(state);
    for (auto _ : state)
        for (std::size_t i = 0; i < FIT_PAIRS; ++i)
            benchmark::DoNotOptimize(literal_fit::fit_harmonics(p.candidates[i].data(), p.maps[i].data(),
                                                                FIT_HARMONICS, workspace, limit));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FIT_PAIRS));
}

void phase_fit_pruned(benchmark::State& state) {
    const fit_pairs& p = pairs();
    phase_fit_workspace workspace(FIT_HARMONICS);
    const double limit = fit_limit(state);
    for (auto _ : state)
        for (std::size_t i = 0; i < FIT_PAIRS; ++i)
            benchmark::DoNotOptimize(
                fit_harmonics(p.candidates[i].data(), p.maps[i].data(), FIT_HARMONICS, workspace, limit));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FIT_PAIRS));
}

void phase_fit_lanes(benchmark::State& state) {
    const fit_pairs& p = pairs();
    phase_fit_workspace workspace(FIT_HARMONICS);
    phase_bound_lanes lanes(FIT_HARMONICS);
    const double limit = fit_limit(state);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<const std::complex<double>*> candidates, maps;
    for (std::size_t i = 0; i < FIT_PAIRS; ++i) {
        candidates.push_back(p.candidates[i].data());
        maps.push_back(p.maps[i].data());
    }
    half_grid_bound bounds[FIT_BATCH];
    // One row of `full_grid_length()` values per pair of the batch, row j starting at j times that
    // length. The next batch reuses the buffer, so each pair must be finished before `bound` is
    // called again.
    std::vector<double> power(FIT_BATCH * workspace.full_grid_length());
    for (auto _ : state)
        for (std::size_t first = 0; first < FIT_PAIRS; first += FIT_BATCH) {
            lanes.bound(candidates.data() + first, maps.data() + first, static_cast<int>(FIT_BATCH),
                        workspace, limit, bounds, power.data());
            for (std::size_t j = 0; j < FIT_BATCH; ++j) {
                const half_grid_bound& bound = bounds[j];
                // NaN in every field stands for no result. A pair without a score keeps it
                // throughout, and a pair rejected by a bound gets a score while the other fields
                // stay NaN.
                phase_fit fit{nan, nan, {nan, nan}};
                // The cheapest answer comes first. With limit 0.3, a `proven` of 0.35 ends the
                // pair there; with `proven` 0.2, a full grid whose `full_proven` is 0.32 ends it
                // next. Otherwise the fit runs, given the pair's row of `power` if the full grid
                // was computed and a null pointer if not. At limit 2 the first bound is not
                // consulted, because that test needs a limit below 1.
                if (bound.no_score)
                    ;
                else if (limit < 1 && bound.proven > limit)
                    fit.score = bound.proven;
                else if (bound.full_grid && bound.full_proven > limit)
                    fit.score = bound.full_proven;
                else
                    fit = fit_harmonics(candidates[first + j], maps[first + j], FIT_HARMONICS,
                                        workspace, limit, true,
                                        bound.full_grid ? power.data() + j * workspace.full_grid_length()
                                                    : nullptr);
                benchmark::DoNotOptimize(fit);
            }
        }
    // Counts pairs, not batches, to match the other two fits.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FIT_PAIRS));
}

}  // namespace

// The same three limits are registered for each fit, so every row has a counterpart at the same
// limit.
BENCHMARK(phase_fit_literal)->Name("phase_fit/literal")->Arg(200)->Arg(30)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(phase_fit_pruned)->Name("phase_fit/pruned")->Arg(200)->Arg(30)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(phase_fit_lanes)->Name("phase_fit/lanes")->Arg(200)->Arg(30)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(fourier_cached)->Name("fourier/cached")->Unit(benchmark::kMicrosecond);
BENCHMARK(fourier_direct)->Name("fourier/direct")->Unit(benchmark::kMicrosecond);
