// Where a matching pass shows its working values: every point at which the
// classic run has always shown them. A pass given no trace writer computes
// the same numbers and shows nothing; the values it would have shown are not
// even made.
//
// A writer is called from the thread that runs the pass and only from it, so
// a pass on a worker thread can write its trace into a buffer of its own.
#pragma once

#include "contour/fourier.h"
#include "estimate/fit_trace.h"
#include "estimate/similarity_parameters.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

// The three moments of a pair's fit at which its parameters are shown.
enum class parameter_stage { initial, updated, adjusted };

class trace_writer : public fit_trace, public series_trace {
public:
    // A polygon of the pass just resampled: the map list's first, then the
    // candidate list's.
    virtual void resampled(const poly_type& polygon) = 0;
    // A map polygon's harmonics, once computed.
    virtual void map_harmonics(const poly_type& polygon) = 0;
    // The differences of the candidate's and the map polygon's means.
    virtual void pair_means(double deltax, double deltay) = 0;
    virtual void pair_parameters(parameter_stage stage, const similarity_parameters& p) = 0;
    // The first two rows of the observations and of the design matrix of a
    // refinement round.
    virtual void refinement_rows(double b00, double b10, double a00, double a10) = 0;
    virtual void pair_scored(int cand, int map, double score) = 0;
    // The pass's best pair; -1 and -1 when none.
    virtual void pass_best(int cand, int map, double score) = 0;

protected:
    ~trace_writer() = default;
};

}  // namespace fdmatch
