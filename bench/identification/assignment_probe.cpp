// Why a one-to-one assignment names fewer right than each candidate's best:
// per scenario, the identification benchmark's rounds (one degraded copy of
// every outline) are searched once, and their shortlists assigned under
// several costs. For each candidate the best names right and the raw-score
// assignment does not, the probe says who took its right map outline and
// why that one could not have its own: its right map not in its shortlist,
// or in it and taken in turn.
//
//   assignment_probe [--candidates N] [--only TEXT] [--seed S] SET[:LIMIT]...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "catalog/assignment.h"
#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "identification/identification_scenario.h"
#include "identification/outline_set_file.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// One way to price the shortlists. With beta zero, cost prices an entry from its score and the
// list's best; with beta above zero, assigned() never calls cost and the function named in the
// table has no effect.
struct variant {
    const char* name;
    // The cost of entry j of a shortlist, from its score and the best's.
    double (*cost)(double score, double best);
    double unmatched;
    double beta = 0;  // > 0: the cost is minus the share s^-beta / sum of the list's
};

double raw(double score, double) { return score; }
// Zero for the best entry and growing with the score: a score 1.25 times the best costs log 1.25,
// about 0.22. Candidates thus compete by ratio, whatever the size of their scores.
double log_ratio(double score, double best) { return std::log(score / best); }
double ratio(double score, double best) { return score / best; }

// The raw variant has to stay first, because main reads answers[0] as the raw assignment when it
// looks for losses. A finite unmatched cost sets a break-even: with log 1.5, an entry scoring more
// than 1.5 times its list's best costs more than leaving that candidate out. The order here is
// also the order of the printed rows.
const variant variants[] = {
    {"raw", raw, inf},
    {"ratio", ratio, inf},
    {"log ratio", log_ratio, inf},
    {"log ratio, unmatched log 1.25", log_ratio, std::log(1.25)},
    {"log ratio, unmatched log 1.5", log_ratio, std::log(1.5)},
    {"log ratio, unmatched log 2", log_ratio, std::log(2.0)},
    {"log ratio, unmatched log 3", log_ratio, std::log(3.0)},
    {"log ratio, unmatched log 4", log_ratio, std::log(4.0)},
    {"log ratio, unmatched log 16", log_ratio, std::log(16.0)},
    {"log ratio, unmatched log 100", log_ratio, std::log(100.0)},
    {"expected right, beta 1", raw, 0.0, 1.0},
    {"expected right, beta 2", raw, 0.0, 2.0},
    {"expected right, beta 3", raw, 0.0, 3.0},
    {"expected right, beta 4", raw, 0.0, 4.0},
    {"expected right, beta 6", raw, 0.0, 6.0},
    {"expected right, beta 8", raw, 0.0, 8.0},
};

// Turns every shortlist entry into an edge from candidate to map and solves all candidates in one
// assignment. The result holds one answer per candidate, in list order: a map index, or NO_MATCH.
std::vector<std::size_t> assigned(const std::vector<fdmatch::shortlist>& lists, std::size_t maps,
                                  const variant& v) {
    std::vector<fdmatch::assignment_edge> edges;
    for (std::size_t c = 0; c < lists.size(); ++c) {
        // A candidate with an empty list adds no edge, and front() below needs an entry.
        if (lists[c].empty()) continue;
        // The front entry is taken as the best, so lists must come least score first. The floor
        // keeps the division and the logarithm defined at a score of zero: both sides become
        // 1e-300 and the ratio is 1.
        const double best = std::max(lists[c].front().score, 1e-300);
        // Weights fall with the score's ratio to the best and are divided by their total, so a
        // list's shares sum to one. Scores 0.1 and 0.2 under beta 2 weigh 1 and 0.25, total 1.25,
        // and cost -0.8 and -0.2. With the unmatched cost at 0, the least total cost is the
        // greatest sum of shares.
        if (v.beta > 0) {
            double total = 0;
            for (const fdmatch::shortlist_entry& e : lists[c]) total += std::pow(std::max(e.score, 1e-300) / best, -v.beta);
            for (const fdmatch::shortlist_entry& e : lists[c])
                edges.push_back({c, e.map, -std::pow(std::max(e.score, 1e-300) / best, -v.beta) / total});
            continue;
        }
        for (const fdmatch::shortlist_entry& e : lists[c]) edges.push_back({c, e.map, v.cost(std::max(e.score, 1e-300), best)});
    }
    return fdmatch::assign_one_to_one(lists.size(), maps, edges, v.unmatched);
}

bool holds(const fdmatch::shortlist& list, std::size_t map) {
    for (const fdmatch::shortlist_entry& e : list)
        if (e.map == map) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t least = 1000;
    std::uint64_t seed = 20261223;
    std::string only;
    std::vector<std::string> sets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--candidates" && i + 1 < argc) least = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--only" && i + 1 < argc) only = argv[++i];
        else sets.push_back(arg);
    }
    const fdmatch::match_options options;
    for (const std::string& argument : sets) {
        const auto [path, limit] = fdmatch::parse_outline_set_argument(argument);
        const std::vector<fdmatch::outline> outlines = fdmatch::read_outline_set(path, limit);
        const std::size_t n = outlines.size();
        fdmatch::map_catalogue maps(options.harmonics);
        // An outline's position doubles as its map index below, so outlines have to be added in
        // the order read.
        for (const auto& o : outlines) maps.add(o.points);
        const auto& scenarios = fdmatch::identification_scenarios();
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            if (!only.empty() && std::strstr(scenarios[k].name, only.c_str()) == nullptr) continue;
            // Rounded up to whole rounds, so each outline gets equally many copies: 1000
            // candidates over 300 outlines make 4 rounds, hence 1200 candidates.
            const std::size_t rounds = (least + n - 1) / n;
            std::size_t best_right = 0, count = 0, lengths = 0, short_lists = 0;
            std::vector<std::size_t> right(std::size(variants), 0);
            std::size_t losses = 0, taker_truth_absent = 0, taker_truth_taken = 0, taker_truth_free = 0,
                        loser_unmatched = 0, loser_forced = 0;
            for (std::size_t round = 0; round < rounds; ++round) {
                std::vector<fdmatch::shape_descriptor> described;
                for (std::size_t i = 0; i < n; ++i) {
                    // The seed mixes the scenario's place in the full list with the candidate's
                    // running number, so a candidate comes out the same whether or not --only
                    // skips other scenarios.
                    std::mt19937_64 rng(fdmatch::mixed_seed(seed, k, round * n + i));
                    described.push_back(fdmatch::describe_outline(
                        fdmatch::degraded_candidate(outlines[i].points, scenarios[k], rng), options.harmonics));
                }
                const std::vector<fdmatch::shortlist> lists = fdmatch::search_shortlists(maps, described, options);
                std::vector<std::vector<std::size_t>> answers;
                for (const variant& v : variants) answers.push_back(assigned(lists, n, v));
                // The raw assignment turned round: holder[m] is the candidate that was given map
                // m, or NO_MATCH if nobody was.
                std::vector<std::size_t> holder(n, fdmatch::NO_MATCH);
                for (std::size_t c = 0; c < n; ++c)
                    if (answers[0][c] != fdmatch::NO_MATCH) holder[answers[0][c]] = c;
                for (std::size_t c = 0; c < n; ++c) {
                    ++count;
                    lengths += lists[c].size();
                    if (lists[c].size() < 3) ++short_lists;
                    const bool best_ok = !lists[c].empty() && lists[c][0].map == c;
                    best_right += best_ok;
                    for (std::size_t v = 0; v < answers.size(); ++v) right[v] += answers[v][c] == c;
                    if (!best_ok || answers[0][c] == c) continue;
                    ++losses;
                    if (answers[0][c] == fdmatch::NO_MATCH) ++loser_unmatched;
                    const std::size_t taker = holder[c];
                    // The lost map may have gone to nobody. Such a loss counts in losses but in
                    // none of the taker counts, so absent, taken and free can add up to less than
                    // the losses.
                    if (taker == fdmatch::NO_MATCH) continue;
                    // The taker cannot be right: its own map outline is not
                    // in its shortlist, or someone else holds it.
                    if (!holds(lists[taker], taker)) ++taker_truth_absent;
                    else if (holder[taker] != fdmatch::NO_MATCH) ++taker_truth_taken;
                    else ++taker_truth_free;
                    // Forced: every other map of the taker's shortlist is held.
                    bool forced = true;
                    // If the taker's list is maps c, 7 and 9, it was forced only when both 7 and 9
                    // have holders; a list with c alone counts as forced too.
                    for (const fdmatch::shortlist_entry& e : lists[taker])
                        if (e.map != c && holder[e.map] == fdmatch::NO_MATCH) forced = false;
                    loser_forced += forced;
                    std::fprintf(stderr,
                                 "%s: candidate %zu (%s) best %.4g, given %s %.4g; taker %zu (%s) list %zu, its score here %.4g, "
                                 "its best %s %.4g, truth %s\n",
                                 scenarios[k].name, c, outlines[c].id.c_str(), lists[c][0].score,
                                 answers[0][c] == fdmatch::NO_MATCH ? "nothing" : outlines[answers[0][c]].id.c_str(),
                                 [&] {
                                     // The candidate's own score for the map it was given; NaN
                                     // when no entry matches, as when it was given nothing.
                                     for (const auto& e : lists[c])
                                         if (e.map == answers[0][c]) return e.score;
                                     return std::nan("");
                                 }(),
                                 taker, outlines[taker].id.c_str(), lists[taker].size(),
                                 [&] {
                                     for (const auto& e : lists[taker])
                                         if (e.map == c) return e.score;
                                     return std::nan("");
                                 }(),
                                 outlines[lists[taker][0].map].id.c_str(), lists[taker][0].score,
                                 holds(lists[taker], taker) ? (holder[taker] == fdmatch::NO_MATCH ? "free" : "taken")
                                                            : "absent");
                }
            }
            const double total = static_cast<double>(count);
            std::printf("%s, %s: %zu candidates, mean shortlist %.2f (%.1f %% under 3), best %.1f %%\n", argument.c_str(),
                        scenarios[k].name, count, static_cast<double>(lengths) / total, 100.0 * static_cast<double>(short_lists) / total,
                        100.0 * static_cast<double>(best_right) / total);
            for (std::size_t v = 0; v < std::size(variants); ++v)
                std::printf("  %-30s %.1f %%\n", variants[v].name, 100.0 * static_cast<double>(right[v]) / total);
            std::printf("  raw losses %zu: left unmatched %zu; taker's own map absent %zu, taken %zu, free %zu; taker forced %zu\n",
                        losses, loser_unmatched, taker_truth_absent, taker_truth_taken, taker_truth_free, loser_forced);
            // Flushed per scenario so that finished results show during a long run, even when the
            // output goes to a file or pipe.
            std::fflush(stdout);
        }
    }
    return 0;
}
