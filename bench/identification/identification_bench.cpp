// Identification on real outlines: each outline of a set, degraded as each
// scenario says, is matched against the whole set; prints the share whose
// best match is the outline it came from (top-1), and the time the matcher
// took, as a Markdown table with one row per scenario and one column per set.
// Each cell gives the top-1 of the best match, of the one-to-one assignment
// (every map outline taken at most once, the candidates of all rounds
// assigned together, so a map outline degraded several times over can be
// right only once a round: the share is of what can be right) and the
// time of the best match.
//
//   identification_bench [--candidates N] [--seed S] [--threads N]
//                        [--harmonics K] [--shortlist N] [--reach N] [--only TEXT]
//                        [--misses] [--classic] [--procrustes] SET[:LIMIT]...
//
// SET is a polygon file written by bench/outlines/build_outline_sets.py
// (its .names beside it); LIMIT keeps only its first outlines. Each set gets
// at least N candidates per scenario (default 1000): every outline is
// degraded ceil(N / outlines) times, each with its own seed. --only keeps the
// scenarios whose name contains TEXT; --misses lists every wrong answer on
// standard error. --classic also identifies every candidate by today's
// robust harmonic fit against every map outline (both ways round), and
// gives its top-1 and time beside the matcher's; --procrustes does the same
// with a brute-force Procrustes fit on 256 points.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalogue_match.h"
#include "common/fdmatch_error.h"
#include "identification/classic_identification.h"
#include "identification/identification_scenario.h"
#include "identification/outline_set_file.h"

namespace {

struct bench_settings {
    std::size_t least_candidates = 1000;
    std::uint64_t seed = 20261223;
    std::string only;
    bool list_misses = false;
    bool classic = false;
    bool procrustes = false;
    fdmatch::match_options options;
    std::vector<std::string> sets;
};

struct cell {
    std::size_t candidates = 0;
    std::size_t top1 = 0;
    std::size_t top2 = 0;
    std::size_t one_to_one_top1 = 0;
    std::size_t one_to_one_reachable = 0;
    double seconds = 0.0;
    std::size_t classic_top1 = 0;
    double classic_seconds = 0.0;
    std::size_t procrustes_top1 = 0;
    double procrustes_seconds = 0.0;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "identification_bench: %s\n"
                 "usage: identification_bench [--candidates N] [--seed S] [--threads N] [--harmonics K]\n"
                 "                            [--shortlist N] [--reach N] [--only TEXT] [--misses] [--classic] [--procrustes] SET[:LIMIT]...\n",
                 why);
    std::exit(2);
}

unsigned long long number_argument(int argc, char** argv, int& i) {
    if (i + 1 >= argc) usage((std::string(argv[i]) + " needs a number").c_str());
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
    if (*argv[i + 1] == '\0' || *end != '\0') usage((std::string(argv[i]) + " needs a number").c_str());
    ++i;
    return value;
}

bench_settings parse_arguments(int argc, char** argv) {
    bench_settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--candidates") settings.least_candidates = number_argument(argc, argv, i);
        else if (arg == "--seed") settings.seed = number_argument(argc, argv, i);
        else if (arg == "--threads") settings.options.threads = static_cast<unsigned>(number_argument(argc, argv, i));
        else if (arg == "--harmonics") settings.options.harmonics = static_cast<int>(number_argument(argc, argv, i));
        else if (arg == "--shortlist") settings.options.shortlist = number_argument(argc, argv, i);
        else if (arg == "--reach") settings.options.shortlist_reach = number_argument(argc, argv, i);
        else if (arg == "--only") {
            if (i + 1 >= argc) usage("--only needs a text");
            settings.only = argv[++i];
        } else if (arg == "--misses") settings.list_misses = true;
        else if (arg == "--classic") settings.classic = true;
        else if (arg == "--procrustes") settings.procrustes = true;
        else if (arg.size() > 1 && arg[0] == '-') usage(("unknown option " + arg).c_str());
        else settings.sets.push_back(arg);
    }
    if (settings.sets.empty()) usage("no outline set given");
    if (settings.least_candidates == 0) usage("--candidates must be at least 1");
    return settings;
}

struct named_set {
    std::string label;
    std::vector<fdmatch::outline> outlines;
};

named_set load_set(const std::string& argument) {
    const auto [path, limit] = fdmatch::parse_outline_set_argument(argument);
    named_set set;
    set.outlines = fdmatch::read_outline_set(path, limit);
    if (set.outlines.empty()) throw fdmatch::fdmatch_error("outline file " + path + " holds no outlines\n");
    const std::size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    set.label = stem + " (" + std::to_string(set.outlines.size()) + ")";
    return set;
}

cell run_scenario(const named_set& set, std::size_t scenario_index, const bench_settings& settings) {
    const fdmatch::identification_scenario& scenario = fdmatch::identification_scenarios()[scenario_index];
    const std::size_t n = set.outlines.size();
    const std::size_t rounds = (settings.least_candidates + n - 1) / n;
    std::vector<fdmatch::outline> candidates;
    std::vector<std::size_t> truth;
    candidates.reserve(rounds * n);
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            std::mt19937_64 rng(fdmatch::mixed_seed(settings.seed, scenario_index, round * n + i));
            fdmatch::outline candidate;
            candidate.id = set.outlines[i].id;
            candidate.points = fdmatch::degraded_candidate(set.outlines[i].points, scenario, rng);
            candidates.push_back(std::move(candidate));
            truth.push_back(i);
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<fdmatch::match_row> rows = fdmatch::match_outlines(set.outlines, candidates, settings.options);
    const auto stop = std::chrono::steady_clock::now();

    cell result;
    result.candidates = candidates.size();
    result.seconds = std::chrono::duration<double>(stop - start).count();
    for (std::size_t c = 0; c < rows.size() && c < truth.size(); ++c) {
        const fdmatch::match_row& row = rows[c];
        if (row.map == truth[c]) ++result.top1;
        if (row.map == truth[c] || row.second_map == truth[c]) ++result.top2;
        if (settings.list_misses && row.map != truth[c]) {
            const std::string found = row.map < n ? set.outlines[row.map].id : std::string("nothing");
            std::fprintf(stderr, "%s, %s: candidate %zu (%s) matched %s, score %.4g (Fourier %.4g), runner-up %s %.4g\n",
                         set.label.c_str(), scenario.name, c, candidates[c].id.c_str(), found.c_str(), row.score,
                         row.fourier_score,
                         row.second_map < n ? set.outlines[row.second_map].id.c_str() : "none", row.second_score);
        }
    }
    // One-to-one: each round of candidates is one layer assigned against the
    // set, so every map outline can be right once a round.
    {
        fdmatch::match_options one_to_one = settings.options;
        one_to_one.assign = fdmatch::assign_mode::one_to_one;
        for (std::size_t round = 0; round < rounds; ++round) {
            const std::vector<fdmatch::outline> layer(candidates.begin() + static_cast<std::ptrdiff_t>(round * n),
                                                      candidates.begin() + static_cast<std::ptrdiff_t>((round + 1) * n));
            const std::vector<fdmatch::match_row> assigned = fdmatch::match_outlines(set.outlines, layer, one_to_one);
            for (std::size_t i = 0; i < assigned.size(); ++i)
                if (assigned[i].map == truth[round * n + i]) ++result.one_to_one_top1;
            result.one_to_one_reachable += n;
        }
    }
    if (settings.procrustes) {
        const auto procrustes_start = std::chrono::steady_clock::now();
        const std::vector<std::size_t> best =
            fdmatch::procrustes_best_maps(set.outlines, candidates, 256, settings.options.threads);
        result.procrustes_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - procrustes_start).count();
        for (std::size_t c = 0; c < best.size(); ++c)
            if (best[c] == truth[c]) ++result.procrustes_top1;
    }
    if (settings.classic) {
        const auto classic_start = std::chrono::steady_clock::now();
        const std::vector<std::size_t> best = fdmatch::classic_best_maps(
            set.outlines, candidates, settings.options.harmonics, settings.options.threads);
        result.classic_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - classic_start).count();
        for (std::size_t c = 0; c < best.size(); ++c)
            if (best[c] == truth[c]) ++result.classic_top1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_settings settings = parse_arguments(argc, argv);
    try {
        std::vector<named_set> sets;
        for (const std::string& argument : settings.sets) sets.push_back(load_set(argument));

        std::printf("Top-1 identification, each outline against its whole set; time is the matcher's, wall clock.\n\n");
        std::printf("| scenario |");
        for (const named_set& set : sets) {
            std::printf(" %s |", set.label.c_str());
            if (settings.classic) std::printf(" %s, robust fit |", set.label.c_str());
            if (settings.procrustes) std::printf(" %s, Procrustes |", set.label.c_str());
        }
        std::printf("\n|---|");
        for (std::size_t s = 0; s < sets.size(); ++s)
            std::printf("---|%s%s", settings.classic ? "---|" : "", settings.procrustes ? "---|" : "");
        std::printf("\n");
        std::fflush(stdout);
        const auto& scenarios = fdmatch::identification_scenarios();
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            if (!settings.only.empty() && std::strstr(scenarios[k].name, settings.only.c_str()) == nullptr) continue;
            std::printf("| %s |", scenarios[k].name);
            for (const named_set& set : sets) {
                const cell c = run_scenario(set, k, settings);
                const double all = static_cast<double>(c.candidates);
                std::printf(" %.1f %% (top-2 %.1f %%, one-to-one %.1f %%), %zu in %.2f s |",
                            100.0 * static_cast<double>(c.top1) / all, 100.0 * static_cast<double>(c.top2) / all,
                            100.0 * static_cast<double>(c.one_to_one_top1) / static_cast<double>(c.one_to_one_reachable),
                            c.candidates, c.seconds);
                if (settings.classic)
                    std::printf(" %.1f %% in %.1f s |",
                                100.0 * static_cast<double>(c.classic_top1) / static_cast<double>(c.candidates), c.classic_seconds);
                if (settings.procrustes)
                    std::printf(" %.1f %% in %.1f s |",
                                100.0 * static_cast<double>(c.procrustes_top1) / static_cast<double>(c.candidates),
                                c.procrustes_seconds);
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    } catch (const fdmatch::fdmatch_error& error) {
        std::fputs(error.what(), stderr);
        return error.exit_status();
    }
    return 0;
}
