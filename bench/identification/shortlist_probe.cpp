// How far down the Fourier order a degraded candidate's best alignment
// lies: every map outline of a set is Fourier-fitted and aligned in full
// (and refined where the re-ranking would refine them, worth_refining;
// not with --no-refine), and per scenario the probe prints the share the best alignment names
// right, and quantiles of the Fourier rank and of s / d^2 of the map
// outline that aligns best (s its Fourier score, d its alignment
// distance): the evidence the adaptive shortlist's reach is set from.
//
// Beside it, the share the best Fourier fit alone names right, and the
// share the least d^2 + MIX s does.
//
// A second line gives quantiles of the candidates' energy share above the
// descriptor's harmonics (1 - energy) and of their best alignment
// distance: what tells a noisy candidate from one that has lost a part.
// --misses lists each wrong answer on standard error, with the distance
// of the true map outline and of the answer, refined and as first aligned.
//
//   shortlist_probe [--candidates N] [--only TEXT] [--mix MIX] [--no-refine] [--misses] SET[:LIMIT]...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalog/candidate_search.h"
#include "catalog/outline_alignment.h"
#include "identification/identification_scenario.h"
#include "identification/outline_set_file.h"

namespace {

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t least = 300;
    std::string only;
    double mix = 0.01;
    bool refine = true, misses = false;
    std::vector<std::string> sets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--candidates" && i + 1 < argc) least = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else if (arg == "--mix" && i + 1 < argc) mix = std::atof(argv[++i]);
        else if (arg == "--no-refine") refine = false;
        else if (arg == "--misses") misses = true;
        else sets.push_back(arg);
    }
    fdmatch::match_options options;
    for (const std::string& argument : sets) {
        const auto [path, limit] = fdmatch::parse_outline_set_argument(argument);
        const std::vector<fdmatch::outline> outlines = fdmatch::read_outline_set(path, limit);
        const std::size_t n = outlines.size();
        fdmatch::map_catalogue maps(options.harmonics);
        for (const auto& o : outlines) maps.add(o.points);
        fdmatch::match_options all = options;
        all.shortlist = n;
        const auto& scenarios = fdmatch::identification_scenarios();
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            if (!only.empty() && std::strstr(scenarios[k].name, only.c_str()) == nullptr) continue;
            std::size_t right = 0, count = 0, right_fourier = 0, right_mixed = 0;
            std::vector<double> rank, ratio, ratio_true, pool, best_ds, residual;
            const std::size_t rounds = (least + n - 1) / n;
            fdmatch::search_workspace workspace(options.harmonics);
            for (std::size_t round = 0; round < rounds; ++round) {
                for (std::size_t i = 0; i < n; ++i) {
                    std::mt19937_64 rng(fdmatch::mixed_seed(20261223, k, round * n + i));
                    const auto points = fdmatch::degraded_candidate(outlines[i].points, scenarios[k], rng);
                    const auto candidate = fdmatch::describe_outline(points, options.harmonics);
                    auto entries = fdmatch::fourier_shortlist(maps, candidate, all, workspace, true);
                    std::size_t best = 0;
                    double best_d = INFINITY;
                    std::vector<double> d(entries.size());
                    std::vector<fdmatch::ring_alignment> fits(entries.size());
                    for (std::size_t j = 0; j < entries.size(); ++j) {
                        const auto& e = entries[j];
                        fits[j] = fdmatch::align_rings(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring),
                                                       e.ratio, e.mirrored);
                        d[j] = fits[j].distance;
                        if (d[j] < best_d) {
                            best_d = d[j];
                            best = j;
                        }
                    }
                    if (refine && fdmatch::worth_refining(candidate, best_d)) {
                        const double closest = best_d;
                        for (std::size_t j = 0; j < entries.size(); ++j) {
                            if (!(d[j] < fdmatch::REFINE_WITHIN * closest)) continue;
                            const auto& e = entries[j];
                            d[j] = fdmatch::refine_alignment(candidate.ring, maps.ring(e.level, e.map, workspace.map_ring),
                                                             fits[j].ratio, fits[j].shift, e.mirrored)
                                       .distance;
                            if (d[j] < best_d) {
                                best_d = d[j];
                                best = j;
                            }
                        }
                    }
                    ++count;
                    if (entries.empty()) continue;
                    if (entries[0].map == i) ++right_fourier;
                    std::size_t mixed_at = 0;
                    for (std::size_t j = 1; j < entries.size(); ++j)
                        if (d[j] * d[j] + mix * entries[j].fourier_score <
                            d[mixed_at] * d[mixed_at] + mix * entries[mixed_at].fourier_score)
                            mixed_at = j;
                    if (entries[mixed_at].map == i) ++right_mixed;
                    if (entries[best].map == i) ++right;
                    else if (misses) {
                        double dt = NAN, ft = NAN;
                        for (std::size_t j = 0; j < entries.size(); ++j) if (entries[j].map == i) { dt = d[j]; ft = fits[j].distance; }
                        std::fprintf(stderr, "miss %zu -> %zu: true %.4f (usual %.4f), best %.4f (usual %.4f)\n", i, entries[best].map, dt, ft, best_d, fits[best].distance);
                    }
                    rank.push_back(static_cast<double>(best));
                    residual.push_back(1.0 - candidate.energy);
                    best_ds.push_back(best_d);
                    ratio.push_back(entries[best].fourier_score / (best_d * best_d));
                    std::size_t within = 0;
                    for (const auto& e : entries)
                        if (e.fourier_score <= 64 * best_d * best_d) ++within;
                    pool.push_back(static_cast<double>(within));
                    for (std::size_t j = 0; j < entries.size(); ++j)
                        if (entries[j].map == i) ratio_true.push_back(entries[j].fourier_score / (best_d * best_d));
                }
            }
            std::printf("%s, %s: best Fourier fit right %.1f %%, least d^2 + %.3g s right %.1f %%; best alignment right %.1f %%; its Fourier rank q50 %.0f q95 %.0f q99 %.0f max %.0f; "
                        "s/d^2 q50 %.1f q95 %.1f q99 %.1f max %.1f; true s/d*^2 q99 %.1f max %.1f; "
                        "within s <= 64 d^2: q50 %.0f q95 %.0f max %.0f\n",
                        path.c_str(), scenarios[k].name, 100.0 * static_cast<double>(right_fourier) / static_cast<double>(count),
                        mix, 100.0 * static_cast<double>(right_mixed) / static_cast<double>(count), 100.0 * static_cast<double>(right) / static_cast<double>(count),
                        quantile(rank, 0.5), quantile(rank, 0.95), quantile(rank, 0.99), quantile(rank, 1.0),
                        quantile(ratio, 0.5), quantile(ratio, 0.95), quantile(ratio, 0.99), quantile(ratio, 1.0),
                        quantile(ratio_true, 0.99), quantile(ratio_true, 1.0), quantile(pool, 0.5),
                        quantile(pool, 0.95), quantile(pool, 1.0));
            std::printf("   1-energy q01 %.5f q05 %.5f q50 %.5f q95 %.5f q99 %.5f; best d q05 %.4f q50 %.4f q95 %.4f\n", quantile(residual, 0.01), quantile(residual, 0.05), quantile(residual, 0.5), quantile(residual, 0.95), quantile(residual, 0.99), quantile(best_ds, 0.05), quantile(best_ds, 0.5), quantile(best_ds, 0.95));
            std::fflush(stdout);
        }
    }
    return 0;
}
