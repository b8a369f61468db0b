// How the pruned Fourier search spends its work on a catalogue read from
// polygon text: per candidate, split by whether it is compared at the
// outline as read or at simplified levels, the map outlines the walk
// reaches, the low-harmonic bounds taken and what they prove, the Fourier
// fits made, and the search's time on one thread.
//
// usage: search_profile MAP_FILE CANDIDATE_FILE [CANDIDATES] [--exhaustive] [--index]
//                       [--dump K|all]
//   --dump prints candidate K's shortlist (or every one's), one entry a line,
//   to compare two builds' searches. FRESH_EVERY=N in the environment starts
//   a new workspace every N candidates (a workspace's history must never
//   change a shortlist); ONLY=K searches candidate K alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/candidate_search.h"
#include "catalog/magnitude_index.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "common/executor.h"

namespace {

using namespace fdmatch;

std::vector<std::vector<point2>> read_polygons(const char* path, std::size_t limit) {
    std::ifstream in(path);
    std::size_t count = 0;
    in >> count;
    std::vector<std::vector<point2>> out;
    for (std::size_t j = 0; j < count && j < limit && in; ++j) {
        std::size_t n = 0;
        in >> n;
        std::vector<point2> points(n);
        for (point2& p : points) in >> p.x >> p.y;
        out.push_back(std::move(points));
    }
    return out;
}

struct tally {
    std::size_t candidates = 0, walked = 0, low_tests = 0, low_proven = 0, fits = 0;
    double seconds = 0;
    void print(const char* name) const {
        const double n = candidates ? static_cast<double>(candidates) : 1;
        std::printf("%-10s %6zu candidates: %9.1f walked %9.1f low bounds %9.1f proven %8.1f fits %7.3f ms\n", name,
                    candidates, static_cast<double>(walked) / n, static_cast<double>(low_tests) / n,
                    static_cast<double>(low_proven) / n, static_cast<double>(fits) / n, 1e3 * seconds / n);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: search_profile MAP_FILE CANDIDATE_FILE [CANDIDATES] [--exhaustive] [--index] "
                     "[--dump K|all]\n");
        return 2;
    }
    std::size_t limit = static_cast<std::size_t>(-1);
    bool exhaustive = false, indexed = false;
    std::size_t dump = static_cast<std::size_t>(-1);
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "--exhaustive") == 0)
            exhaustive = true;
        else if (std::strcmp(argv[a], "--index") == 0)
            indexed = true;
        else if (std::strcmp(argv[a], "--dump") == 0 && a + 1 < argc)
            dump = std::strcmp(argv[++a], "all") == 0 ? static_cast<std::size_t>(-2) : std::strtoul(argv[a], nullptr, 10);
        else
            limit = std::strtoul(argv[a], nullptr, 10);
    }
    const match_options options;
    const auto map_points = read_polygons(argv[1], static_cast<std::size_t>(-1));
    const auto candidate_points = read_polygons(argv[2], limit);
    map_catalogue maps(options.harmonics);
    maps.reserve(map_points.size());
    executor workers(0);
    add_described(maps, map_points.size(), workers, [&](std::size_t m, map_description& into) {
        into = describe_map_outline(map_points[m], options.harmonics);
    });
    std::unique_ptr<magnitude_index> index;
    if (indexed) index = std::make_unique<magnitude_index>(maps, 0);
    std::unique_ptr<search_workspace> fresh = std::make_unique<search_workspace>(options.harmonics);
    const std::size_t fresh_every = std::getenv("FRESH_EVERY") ? std::strtoul(std::getenv("FRESH_EVERY"), nullptr, 10) : 0;
    tally fine, coarse;
    for (std::size_t c = 0; c < candidate_points.size(); ++c) {
        const auto& points = candidate_points[c];
        if (std::getenv("ONLY") && c != std::strtoul(std::getenv("ONLY"), nullptr, 10)) continue;
        if (fresh_every && c % fresh_every == 0) fresh = std::make_unique<search_workspace>(options.harmonics);
        search_workspace& workspace = *fresh;
        const shape_descriptor candidate = describe_outline(points, options.harmonics);
        tally& t = levels_for(candidate.vertices).count == 1 ? fine : coarse;
        const std::size_t walked = workspace.walked_maps, tests = workspace.low_tests,
                          proven = workspace.low_proven, fits = workspace.fits;
        const auto start = std::chrono::steady_clock::now();
        const auto entries = ranked_shortlist(maps, candidate, options, workspace, exhaustive, index.get());
        t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++t.candidates;
        if (c == dump || dump == static_cast<std::size_t>(-2))
            for (const shortlist_entry& e : entries)
                std::printf("%zu: %zu %zu %.17g %.17g %.17g %.17g\n", c, e.map, e.level, e.score, e.fourier_score,
                            e.ratio.real(), e.ratio.imag());
        t.walked += workspace.walked_maps - walked;
        t.low_tests += workspace.low_tests - tests;
        t.low_proven += workspace.low_proven - proven;
        t.fits += workspace.fits - fits;
    }
    std::printf("%zu map outlines\n", maps.size());
    const search_workspace& workspace = *fresh;
    (void)workspace;
    fine.print("as read");
    coarse.print("simplified");
}
