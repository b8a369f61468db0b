/*
 * Runs a pass in two steps: both lists are expanded into harmonics, or their kept expansions shown
 * again, and then every pair is scored. Both public functions come down to the same helpers, which
 * expect a set of workers; a caller without one gets a set of one around its own workspace.
 * Scoring reads the harmonics that expansion left in the lists, so it can't come first.
 */
#include "matching/match_pass.h"

#include "matching/worker_stages.h"

namespace fdmatch {

namespace {

// Copies the means out of the lists, so the result still has them after the lists are changed or
// reused. Rows from num_poly on are left unset.
void keep_means(const polylist_type& list, double (&means)[MAX_POLYGONS][2]) {
    for (int i = 0; i < list.num_poly; ++i) {
        means[i][0] = list.list[i].harmonic.a0;
        means[i][1] = list.list[i].harmonic.c0;
    }
}

pass_result score_pairs_with(const polylist_type& candidates, const polylist_type& maps,
                             const pair_fit& fit, trace_writer* trace, pass_workers& workers) {
    pass_result result;
    result.cand_count = candidates.num_poly;
    result.map_count = maps.num_poly;
    // Has to come before the scoring, as this value stands when no pair is chosen; set afterwards,
    // it would wipe out the best score found.
    result.best_score = fit.no_pair_score();
    score_pairs_on_workers(candidates, maps, fit, trace, workers, result);
    keep_means(candidates, result.cand_mean);
    keep_means(maps, result.map_mean);
    if (trace != nullptr) trace->pass_best(result.best_cand, result.best_map, result.best_score);
    return result;
}

pass_result match_pass_with(polylist_type& candidates, polylist_type& maps, const pair_fit& fit,
                            trace_writer* trace, pass_workers& workers,
                            pass_expansions* expansions) {
    // The expansion is passed over only when both lists are held; if either is missing, both go to
    // expand_on_workers. On the first branch the lists aren't touched, so they must still carry
    // their harmonics from the earlier pass.
    if (expansions != nullptr && expansions->holds(candidates) && expansions->holds(maps)) {
        if (trace != nullptr) show_kept_on_workers(candidates, maps, *expansions, *trace, workers);
    } else {
        expand_on_workers(candidates, maps, trace, workers, expansions);
    }
    return score_pairs_with(candidates, maps, fit, trace, workers);
}

}  // namespace

pass_result match_pass(polylist_type& candidates, polylist_type& maps, const pair_fit& fit,
                       workspace& ws, trace_writer* trace, pass_workers* workers,
                       pass_expansions* expansions) {
    if (workers != nullptr) return match_pass_with(candidates, maps, fit, trace, *workers, expansions);
    // A set of one worker that uses the caller's workspace, which therefore has to outlive the
    // call. When workers are given, ws is not used.
    pass_workers on_caller(1, &ws);
    return match_pass_with(candidates, maps, fit, trace, on_caller, expansions);
}

// Takes the lists as const and expands nothing: harmonics that are missing or stale go straight
// into the scores.
pass_result score_pairs(const polylist_type& candidates, const polylist_type& maps,
                        const pair_fit& fit, workspace& ws, trace_writer* trace,
                        pass_workers* workers) {
    if (workers != nullptr) return score_pairs_with(candidates, maps, fit, trace, *workers);
    pass_workers on_caller(1, &ws);
    return score_pairs_with(candidates, maps, fit, trace, on_caller);
}

}  // namespace fdmatch
