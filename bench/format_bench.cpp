// Fixed-six-decimals text of the reals a run prints: the library's formatter
// against snprintf("%lf").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/fixed_format.h"

using namespace fdmatch;

namespace {

// Magnitudes as the working values show them: angles, scales, harmonics,
// matrix products from 1e-7 to 1e9, of both signs.
std::vector<double> printed_values() {
    std::vector<double> values;
    std::uint64_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state >> 11) * 0x1.0p-53;
        const int decade = static_cast<int>((state >> 3) % 17) - 7;
        double v = unit;
        for (int d = 0; d < decade; ++d) v *= 10;
        for (int d = 0; d > decade; --d) v /= 10;
        values.push_back((state & 1) != 0 ? -v : v);
    }
    return values;
}

void format_lf_fast(benchmark::State& state) {
    const std::vector<double> values = printed_values();
    char out[FORMAT_LF_CAPACITY];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_lf(values[i], out));
        benchmark::ClobberMemory();
        i = (i + 1) & 4095;
    }
}

void format_lf_snprintf(benchmark::State& state) {
    const std::vector<double> values = printed_values();
    char out[FORMAT_LF_CAPACITY];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%lf", values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) & 4095;
    }
}

}  // namespace

BENCHMARK(format_lf_fast)->Name("format_lf/fast");
BENCHMARK(format_lf_snprintf)->Name("format_lf/snprintf");
