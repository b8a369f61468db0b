// Loading a polygon file at the capacity of a list (40 polygons of 10000
// points) on 1, 2, 4, 8 and 15 threads: the serial reader, and
// the windowed load on more than one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

// Point lines written as the capacity inputs write them, in a file of the
// process's own that goes when it ends.
std::FILE* capacity_file() {
    std::FILE* f = std::tmpfile();
    std::uint64_t state = 7;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5) * 3000.0;
    };
    std::fprintf(f, "%d\n", MAX_POLYGONS);
    for (int j = 0; j < MAX_POLYGONS; ++j) {
        std::fprintf(f, "%d\n", MAX_POINTS);
        for (int i = 0; i < MAX_POINTS; ++i) {
            const double x = next();
            const double y = next();
            std::fprintf(f, "%.12f %.12f\n", x, y);
        }
    }
    std::fflush(f);
    return f;
}

void load_capacity_file(benchmark::State& state) {
    std::FILE* const file = capacity_file();
    const polylist_ptr list = new_polylist();
    load_options options;
    options.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::rewind(file);
        load_polygons_from(*list, file, "capacity file", options);
        benchmark::DoNotOptimize(list->list[MAX_POLYGONS - 1].points[MAX_POINTS - 1].y);
    }
    std::fclose(file);
}

}  // namespace

BENCHMARK(load_capacity_file)
    ->Name("polygon_load/capacity_file")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
