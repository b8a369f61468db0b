// The stages of a pass on its workers, each written once: on one worker it
// runs inline on the calling thread and shows its lines straight to the
// pass's trace; on several, each polygon's or pair's lines are made by a
// trace of its worker's and handed to the pass's trace in the same order.
#pragma once

#include "estimate/pair_lane_products.h"
#include "matching/match_pass.h"

namespace fdmatch {

// Resamples every polygon of both lists and gives it its harmonics; the
// trace is shown the resampled polygons, the map list's first, then the
// series, the candidates' first, each map polygon's followed by its
// harmonics. The series shown are kept in `expansions` when given.
void expand_on_workers(polylist_type& candidates, polylist_type& maps, trace_writer* trace,
                       pass_workers& workers, pass_expansions* expansions);

// What expand_on_workers showed of two lists that `expansions` holds,
// shown again in its order without computing anything again (a series
// kept without its lines is rebuilt from the polygon's samples).
void show_kept_on_workers(polylist_type& candidates, polylist_type& maps,
                          const pass_expansions& expansions, trace_writer& trace,
                          pass_workers& workers);

// Scores every pair into `result`, handing each pair's text to `trace` and
// each score to record_pair in candidate-major order, whatever the number
// of workers.
void score_pairs_on_workers(const polylist_type& candidates, const polylist_type& maps,
                            const pair_fit& fit, trace_writer* trace, pass_workers& workers,
                            pass_result& result);

// The pairs of a pass in groups that are fitted side by side: candidate
// after candidate, each candidate's maps PAIR_LANES at a time.
struct pair_group {
    int cand, first_map, lanes;
};

class pair_groups {
public:
    pair_groups(int candidates, int maps)
        : maps_(maps), per_candidate_((maps + PAIR_LANES - 1) / PAIR_LANES),
          count_(candidates * per_candidate_) {}
    int count() const { return count_; }
    pair_group group(int item) const {
        const int first = item % per_candidate_ * PAIR_LANES;
        const int left = maps_ - first;
        return pair_group{item / per_candidate_, first, left < PAIR_LANES ? left : PAIR_LANES};
    }

private:
    int maps_, per_candidate_, count_;
};

// A pair's score into the table, and into the best pair when the fit's rule
// says it takes its place.
inline void record_pair(pass_result& result, const pair_fit& fit, int i, int j,
                        const pair_score& s) {
    result.pairs[i][j] = s;
    if (fit.improves(s.score, result.best_cand, result.best_score)) {
        result.best_cand = i;
        result.best_map = j;
        result.best_score = s.score;
    }
}

}  // namespace fdmatch
