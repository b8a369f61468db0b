// Conversion of a polygon file's point line, as the capacity inputs write
// them: the library's scanner against sscanf(" %lf %lf").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "polygon/number_scan.h"

using namespace fdmatch;

namespace {

// The fixed starting state gives both benchmarks the same 4096 lines, built before timing starts.
std::vector<std::string> point_lines() {
    std::vector<std::string> lines;
    std::uint64_t state = 99;
    char text[96];
    for (int i = 0; i < 4096; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits scaled by 2^-53 give a fraction in [0, 1), so a coordinate falls in
        // [-1500, 1500): a fraction of 0.75 becomes 0.25 * 3000 = 750.
        const double x = (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 3000.0;
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double y = (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 3000.0;
        std::snprintf(text, sizeof text, "%.15g %.15g", x, y);
        lines.emplace_back(text);
    }
    return lines;
}

void point_line_fast(benchmark::State& state) {
    const std::vector<std::string> lines = point_lines();
    double x = 0, y = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_two_reals(lines[i], x, y));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        // Wraps from 4095 back to 0; the mask works because the number of lines is a power of two,
        // so it must change together with the count in point_lines.
        i = (i + 1) & 4095;
    }
}

void point_line_sscanf(benchmark::State& state) {
    const std::vector<std::string> lines = point_lines();
    double x = 0, y = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // Keeping the returned count and both values stops the compiler from dropping the
        // conversion.
        benchmark::DoNotOptimize(std::sscanf(lines[i].c_str(), " %lf %lf", &x, &y));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        i = (i + 1) & 4095;
    }
}

}  // namespace

BENCHMARK(point_line_fast)->Name("point_line/fast");
BENCHMARK(point_line_sscanf)->Name("point_line/sscanf");
