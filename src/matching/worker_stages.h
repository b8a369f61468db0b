// The stages of a pass on its worker threads: what the serial stages
// compute and show, in their order.
#pragma once

#include <vector>

#include "estimate/pair_lane_products.h"
#include "matching/match_pass.h"
#include "matching/series_keeper.h"

namespace fdmatch {

// Resamples every polygon of both lists and gives it its harmonics on the
// workers; the trace is shown the polygons and their series as the serial
// stage shows them, the map list's polygons first. The series shown are
// kept in `expansions` when given.
void harmonics_on_workers(polylist_type& candidates, polylist_type& maps, trace_writer* trace,
                          pass_workers& workers, pass_expansions* expansions);

// The series round of the harmonic stage on this thread: every polygon's
// series, the candidates' first, each map polygon's followed by its
// harmonics; the series as `kept` holds them in that order or, with `kept`
// empty, rebuilt from the polygons' samples.
void show_series_here(polylist_type& candidates, polylist_type& maps,
                      const std::vector<const series_keeper*>& kept, fourier_workspace& work,
                      trace_writer& trace);

// What the harmonic stage showed of two lists that `expansions` holds, shown
// again with each polygon's lines made on the workers, in the serial
// stage's order. False, with nothing shown, when the trace makes no polygon
// traces.
bool show_expansions_on_workers(polylist_type& candidates, polylist_type& maps,
                                const pass_expansions& expansions, trace_writer& trace,
                                pass_workers& workers);

// Scores every pair on the workers into `result`, handing each pair's text
// to `trace` and each score to record_pair in candidate-major order, so the
// best pair and every byte shown are the serial pass's. False, with nothing
// done, when the trace makes no pair traces.
bool score_pairs_on_workers(const polylist_type& candidates, const polylist_type& maps,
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
