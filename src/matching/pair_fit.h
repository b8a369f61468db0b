// The fits a matching pass can score its pairs with, behind one interface:
// the classic fit that fdmatch has always run, and the robust fit.
//
// A fit object holds only its settings; everything it writes goes to the
// workspace it is handed, so one object can serve passes on many threads.
#pragma once

#include "matching/pair_score.h"
#include "matching/trace_writer.h"
#include "matching/workspace.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

class pair_fit {
public:
    virtual ~pair_fit() = default;

    // Called once a pass, when every polygon of both lists has its
    // harmonics and before the first pair.
    virtual void prepare(const polylist_type& candidates, const polylist_type& maps,
                         workspace& ws) const = 0;
    virtual pair_score fit(const polylist_type& candidates, int cand, const polylist_type& maps,
                           int map, workspace& ws, trace_writer* trace) const = 0;
    // The pairs of candidate `cand` with maps first_map .. first_map +
    // lanes - 1 (1 <= lanes <= PAIR_LANES) into out, shown to traces[l]
    // (each nullptr or a trace of its own): the results and text of fit for
    // each pair. One by one unless the fit can do better.
    virtual void fit_side_by_side(const polylist_type& candidates, int cand,
                                  const polylist_type& maps, int first_map, int lanes,
                                  workspace& ws, trace_writer* const* traces,
                                  pair_score* out) const;

    // The best pair's rule: the best score a pass reports when no pair is
    // chosen, and whether `score` takes the place of the best so far
    // (best_cand is -1 while there is none).
    virtual double no_pair_score() const = 0;
    virtual bool improves(double score, int best_cand, double best_score) const = 0;
};

// The classic fit: a pair is chosen when it scores below 1e41 and below
// every pair before it, so a NaN score is never chosen.
class classic_pair_fit final : public pair_fit {
public:
    void prepare(const polylist_type& candidates, const polylist_type& maps,
                 workspace& ws) const override;
    pair_score fit(const polylist_type& candidates, int cand, const polylist_type& maps, int map,
                   workspace& ws, trace_writer* trace) const override;
    void fit_side_by_side(const polylist_type& candidates, int cand, const polylist_type& maps,
                          int first_map, int lanes, workspace& ws, trace_writer* const* traces,
                          pair_score* out) const override;
    double no_pair_score() const override { return 1e41; }
    bool improves(double score, int best_cand, double best_score) const override;
};

// The robust fit over harmonics 1 to `harmonics` (1 to 128): the first pair
// that is not NaN is chosen, then any that scores below it. It shows nothing.
class robust_pair_fit final : public pair_fit {
public:
    explicit robust_pair_fit(int harmonics) : harmonics_(harmonics) {}
    void prepare(const polylist_type& candidates, const polylist_type& maps,
                 workspace& ws) const override;
    pair_score fit(const polylist_type& candidates, int cand, const polylist_type& maps, int map,
                   workspace& ws, trace_writer* trace) const override;
    double no_pair_score() const override { return 0; }
    bool improves(double score, int best_cand, double best_score) const override;

private:
    int harmonics_;
};

}  // namespace fdmatch
