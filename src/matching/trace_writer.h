// Where a matching pass shows its working values: every point at which the
// classic run has always shown them. A pass given no trace writer computes
// the same numbers and shows nothing; the values it would have shown are not
// even made.
//
// A writer is called from the thread that runs the pass and only from it, so
// a pass on a worker thread can write its trace into a buffer of its own.
// Every writer can be split: a pass on several threads shows each polygon
// and each pair to a trace of the worker's (see make_polygon_trace and
// make_pair_trace) and hands the text it kept to the pass's writer in the
// order a pass on one thread shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contour/fourier.h"
#include "estimate/fit_trace.h"
#include "estimate/similarity_parameters.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

// The three moments of a pair's fit at which its parameters are shown.
enum class parameter_stage { initial, updated, adjusted };

class pair_text_trace;
class polygon_text_trace;

// The harmonic stage's polygon calls, made to the pass's writer or to a
// worker's polygon trace.
class polygon_trace : public series_trace {
public:
    // A polygon of the pass just resampled: the map list's first, then the
    // candidate list's.
    virtual void resampled(const poly_type& polygon) = 0;
    // A map polygon's harmonics, once computed.
    virtual void map_harmonics(const poly_type& polygon) = 0;

protected:
    ~polygon_trace() = default;
};

// The lines of one polygon that a polygon trace kept: one text for each
// output stream of the writer that made the trace, in the writer's order.
struct polygon_listing_text {
    std::vector<std::string> streams;
};

class trace_writer : public fit_trace, public polygon_trace {
public:
    // A writer for one worker thread that shows a pair's working values as
    // this one would, but keeps the text in memory.
    virtual std::unique_ptr<pair_text_trace> make_pair_trace() = 0;
    // The text a pair trace kept for one pair, handed over in pair order.
    virtual void pair_text(const std::string& text) = 0;

    // A writer for one worker thread that makes the lines of the harmonic
    // stage's polygon calls (resampled, fourier_series, map_harmonics) as
    // this one would, but keeps them.
    virtual std::unique_ptr<polygon_text_trace> make_polygon_trace() = 0;
    // The lines a polygon trace kept, handed over in the order they are shown.
    virtual void polygon_text(const polygon_listing_text& text) = 0;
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

// A worker's trace of the harmonic stage's polygon calls.
class polygon_text_trace : public polygon_trace {
public:
    virtual ~polygon_text_trace() = default;
    // Moves the lines kept since the last call into `out`, whose storage it
    // takes for what comes next.
    virtual void take_text(polygon_listing_text& out) = 0;
};

// A worker's trace of the pair stage: only the pair calls (pair_means to
// pair_scored and the fit's) are made to it.
class pair_text_trace : public trace_writer {
public:
    virtual ~pair_text_trace() = default;
    // Moves the text kept since the last call into `out`, whose storage it
    // takes for what comes next.
    virtual void take_text(std::string& out) = 0;
};

}  // namespace fdmatch
