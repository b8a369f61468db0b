// The catalogue match timed at three sizes: noisy, moved, re-traced copies
// of random blobs matched back against the blobs, every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>

#include "catalog/candidate_search.h"
#include "catalog/catalogue_match.h"
#include "catalog/magnitude_index.h"
#include "catalog/map_catalogue.h"
#include "estimate/phase_fit.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"

namespace {

using namespace fdmatch;

// The two lists run in step: candidates[i] is a disturbed copy of maps[i], so a candidate's own
// index is its right answer and no separate truth list is kept.
struct catalogue_inputs {
    std::vector<outline> maps;
    std::vector<outline> candidates;
};

// The count is also the seed, so one size gets the same outlines at every run, while two sizes
// share no common prefix of draws. All maps are drawn before the first candidate, so changing how
// blobs are drawn changes the candidates' placements and noise too.
catalogue_inputs make_inputs(std::size_t count) {
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 0.02);
    catalogue_inputs in;
    // The second argument cycles through 80 to 119, so neighbouring blobs differ in size without
    // spending a random draw on it.
    for (std::size_t m = 0; m < count; ++m)
        in.maps.push_back({"", catalog_shapes::random_blob(random, 80 + static_cast<int>(m % 40),
                                                           0.15 + 0.3 * unit(random))});
    for (std::size_t m = 0; m < count; ++m) {
        // A braced list is evaluated left to right, which fixes the order of the two draws and
        // keeps the inputs reproducible. The first lies between 0.3 and 3, the second within one
        // turn in radians.
        const catalog_shapes::placement p{0.3 + 2.7 * unit(random), 6.283 * unit(random), 50, -20, false};
        auto points = catalog_shapes::moved(in.maps[m].points, p, m % 17, m % 2 == 0);
        for (auto& q : points) {
            // The noise grows with the copy, so each candidate is equally hard whatever its size:
            // a deviation of 0.02 becomes 0.006 at scale 0.3 and 0.06 at scale 3.
            q.x += noise(random) * p.scale;
            q.y += noise(random) * p.scale;
        }
        in.candidates.push_back({"", points});
    }
    return in;
}

void catalogue_best_match(benchmark::State& state) {
    const catalogue_inputs in = make_inputs(static_cast<std::size_t>(state.range(0)));
    match_options options;
    std::size_t right = 0;
    for (auto _ : state) {
        const std::vector<match_row> rows = match_outlines(in.maps, in.candidates, options);
        // Reset on each pass, so that the share reported after the loop is that of the last pass
        // and not a sum over all of them.
        right = 0;
        for (std::size_t j = 0; j < rows.size(); ++j) right += rows[j].map == j;
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["top1"] = static_cast<double>(right) / static_cast<double>(in.candidates.size());
}
// CPU is the whole process's, every thread's, so CPU over wall is the cores used.
BENCHMARK(catalogue_best_match)
    ->Arg(40)
    ->Arg(500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What a catalogue holds per map outline of 80-120 vertices (every level
// distinct), reported as a counter.
void catalogue_bytes_per_outline(benchmark::State& state) {
    const catalogue_inputs in = make_inputs(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Built afresh inside the loop, so describing the outlines and freeing the catalogue both
        // count in the time; only drawing the blobs stays outside.
        map_catalogue maps(32);
        maps.reserve(in.maps.size());
        for (const outline& o : in.maps) maps.add(o.points);
        bytes = maps.memory_bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_outline"] =
        static_cast<double>(bytes) / static_cast<double>(in.maps.size());
}
BENCHMARK(catalogue_bytes_per_outline)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A large catalogue searched both ways, every core: the magnitude bound of
// every map outline scanned per candidate, against the index built for the
// run (its building counted). 50 000 map outlines, 1 000 candidates drawn
// from them; the catalogue is described once, outside the timing.
struct large_catalogue {
    // Described with 32 harmonics, as the candidates are in both builders below; the two sides
    // must agree to be comparable.
    map_catalogue maps{32};
    std::vector<shape_descriptor> candidates;
};

// Built on the first call and then shared by the benchmarks that use it. Each of them calls this
// before its timed loop, so the long setup is never measured, and the reference is const because a
// change would leak into the later benchmarks.
const large_catalogue& fifty_thousand_maps() {
    static const large_catalogue built = [] {
        const std::size_t count = 50000, candidates = 1000;
        std::mt19937 random(50000);
        std::uniform_real_distribution<double> unit(0, 1);
        std::normal_distribution<double> noise(0, 0.02);
        std::vector<std::vector<point2>> shapes(count);
        // Drawn on one thread, since the generator's state passes from blob to blob. Only the
        // describing, which needs no random numbers, is shared out below, so the catalogue does
        // not depend on the number of cores.
        for (auto& s : shapes) s = catalog_shapes::random_blob(random, 80, 0.15 + 0.3 * unit(random));
        std::vector<map_description> described(count);
        std::vector<std::thread> pool;
        // hardware_concurrency may return 0 when the count is unknown; without the floor of 1 no
        // thread would start and the descriptions would stay empty.
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                // Thread t takes every threads-th outline from t on: with 8 threads, thread 3
                // describes 3, 11, 19 and so on. No two threads write the same element and the
                // vector is never resized meanwhile, so no lock is needed.
                for (std::size_t m = t; m < count; m += threads)
                    described[m] = describe_map_outline(shapes[m], 32);
            });
        for (std::thread& t : pool) t.join();
        large_catalogue out;
        out.maps.reserve(count);
        // Added in the order of shapes, so a map's index in the catalogue is its index there,
        // which the check of right answers relies on. The descriptions are moved out and not used
        // again.
        for (map_description& d : described) out.maps.add(std::move(d));
        for (std::size_t c = 0; c < candidates; ++c) {
            // 7919 shares no factor with 50000, so the 1000 candidates come from 1000 different
            // maps spread over the catalogue; candidate 7 comes from 55433 % 50000 = 5433.
            // large_catalogue_search repeats this formula to know the right answer, so both must
            // change together.
            const std::size_t m = (c * 7919) % count;
            const catalog_shapes::placement p{0.3 + 2.7 * unit(random), 6.283 * unit(random), 50, -20, false};
            auto points = catalog_shapes::moved(shapes[m], p, c % 17, c % 2 == 0);
            for (auto& q : points) {
                q.x += noise(random) * p.scale;
                q.y += noise(random) * p.scale;
            }
            out.candidates.push_back(describe_outline(points, 32));
        }
        return out;
    }();
    return built;
}

void large_catalogue_search(benchmark::State& state) {
    const large_catalogue& in = fifty_thousand_maps();
    match_options options;
    // Argument 1 sets the threshold to 0 and gets the index; argument 0 sets it to the catalogue's
    // own size, which keeps the plain scan.
    options.index_above = state.range(0) ? 0 : in.maps.size();
    std::size_t right = 0;
    for (auto _ : state) {
        const std::vector<match_row> rows = match_described(in.maps, in.candidates, options);
        right = 0;
        for (std::size_t c = 0; c < rows.size(); ++c) right += rows[c].map == (c * 7919) % in.maps.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(state.range(0) ? "indexed" : "brute force");
    state.counters["top1"] = static_cast<double>(right) / static_cast<double>(in.candidates.size());
}
BENCHMARK(large_catalogue_search)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

// How well the search prunes, one thread: Fourier fits per candidate (each
// level and tracing variant of a map outline fitted counting one) and
// their share of the map outlines, over the first 200 candidates of the
// 50 000 blobs with the adaptive shortlist (0) and the fixed pool (1), and
// over near-identical rectangles (2), where pruning is hardest.
const large_catalogue& twenty_thousand_rectangles() {
    static const large_catalogue built = [] {
        const std::size_t count = 20000, candidates = 200;
        std::mt19937 random(20000);
        std::uniform_real_distribution<double> unit(0, 1);
        // A tenth of the blobs' noise, on shapes that differ far less from one another.
        std::normal_distribution<double> noise(0, 0.002);
        std::vector<std::vector<point2>> shapes(count);
        large_catalogue out;
        out.maps.reserve(count);
        for (auto& s : shapes) {
            s = catalog_shapes::near_rectangle(random);
            out.maps.add(s);
        }
        for (std::size_t c = 0; c < candidates; ++c) {
            const catalog_shapes::placement p{0.3 + 2.7 * unit(random), 6.283 * unit(random), 50, -20, false};
            // The same stride as for the blobs: 7919 shares no factor with 20000 either, so the
            // 200 candidates have distinct sources.
            auto points = catalog_shapes::moved(shapes[(c * 7919) % count], p, c % 5, c % 2 == 0);
            for (auto& q : points) {
                q.x += noise(random) * p.scale;
                q.y += noise(random) * p.scale;
            }
            out.candidates.push_back(describe_outline(points, 32));
        }
        return out;
    }();
    return built;
}

void search_fits_per_candidate(benchmark::State& state) {
    // Only the chosen branch is called, so a run filtered to the rectangles never builds the 50000
    // blobs.
    const large_catalogue& in = state.range(0) == 2 ? twenty_thousand_rectangles() : fifty_thousand_maps();
    match_options options;
    if (state.range(0) == 1) options.shortlist_reach = 0;
    const std::size_t candidates = std::min<std::size_t>(200, in.candidates.size());
    search_workspace workspace(32);
    for (auto _ : state) {
        // The workspace is kept across candidates and its counter adds up over searches, so it is
        // cleared once per pass, not per candidate.
        workspace.fits = 0;
        for (std::size_t c = 0; c < candidates; ++c)
            benchmark::DoNotOptimize(ranked_shortlist(in.maps, in.candidates[c], options, workspace).data());
    }
    const double per_candidate = static_cast<double>(workspace.fits) / static_cast<double>(candidates);
    state.SetLabel(state.range(0) == 2 ? "rectangles" : state.range(0) == 1 ? "fixed pool" : "adaptive pool");
    state.counters["fits_per_candidate"] = per_candidate;
    // For example, 10000 fits over 200 candidates are 50 each, or 0.001 of 50000 maps. As one map
    // may be fitted at several levels, this is a ratio of fits to maps, not the fraction of maps
    // visited.
    state.counters["share_of_maps"] = per_candidate / static_cast<double>(in.maps.size());
}
BENCHMARK(search_fits_per_candidate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Building the index over the same catalogue, on 1 and on every thread.
void build_magnitude_index(benchmark::State& state) {
    const large_catalogue& in = fifty_thousand_maps();
    for (auto _ : state) {
        const magnitude_index index(in.maps, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(index.memory_bytes());
    }
}
// Wall time is what compares the two runs, since the main thread's processor time would leave out
// work done on other threads.
BENCHMARK(build_magnitude_index)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The parts on their own, one thread: describing, and the pair fit.
void describe_one_outline(benchmark::State& state) {
    std::mt19937 random(1);
    const auto points = catalog_shapes::random_blob(random, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(describe_outline(points, 32));
}
BENCHMARK(describe_one_outline)->Arg(100)->Arg(1000);

void fit_one_pair(benchmark::State& state) {
    std::mt19937 random(2);
    // Both blobs come from one generator in separate statements, so they differ and their order is
    // fixed. Each iteration refits this same pair.
    const shape_descriptor a = describe_outline(catalog_shapes::random_blob(random), 32);
    const shape_descriptor b = describe_outline(catalog_shapes::random_blob(random), 32);
    // Made once outside the loop, so that setting it up is not timed with the fit.
    phase_fit_workspace workspace(32);
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_harmonics(a.coefficients.data(), b.coefficients.data(), 32, workspace));
}
BENCHMARK(fit_one_pair);

}  // namespace
