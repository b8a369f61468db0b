// A matching pass: every candidate polygon against every map polygon.
#pragma once

#include "matching/pair_fit.h"
#include "matching/pair_score.h"
#include "matching/pass_expansions.h"
#include "matching/pass_workers.h"
#include "matching/trace_writer.h"
#include "matching/workspace.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

// The score table of a pass and its best pair.
struct pass_result {
    int cand_count = 0;
    int map_count = 0;
    pair_score pairs[MAX_POLYGONS][MAX_POLYGONS];  // [candidate][map]
    // The first best pair in candidate-major order by the fit's rule; -1 and
    // -1 (and the fit's no-pair score) when none was chosen.
    int best_cand = -1;
    int best_map = -1;
    double best_score = 0;
    // The means (a0, c0) of each polygon of the two lists.
    double cand_mean[MAX_POLYGONS][2];
    double map_mean[MAX_POLYGONS][2];
};

// Resamples the polygons of both lists in place (the map list's first), gives
// them their harmonics (the candidates' first), and scores every pair with
// `fit`, candidate-major. The lists are left resampled and expanded. With a
// trace, the pass's working values are handed to it as they are made.
//
// Given `expansions`, the pass keeps there what it showed of each list's
// polygons; a list whose polygons `expansions` already holds (a pass over
// this very list, unchanged since, kept them) is not resampled nor expanded
// again: the trace is shown what was kept, which is what doing it again
// would show.
//
// The pass runs on `workers` when given, each polygon and pair with its
// worker's workspace, and otherwise on the calling thread alone with `ws`.
// On several threads each polygon's and pair's text is kept by a trace of
// the worker's and handed to `trace` in order: the result and every byte
// shown are the same at every thread count.
pass_result match_pass(polylist_type& candidates, polylist_type& maps, const pair_fit& fit,
                       workspace& ws, trace_writer* trace, pass_workers* workers = nullptr,
                       pass_expansions* expansions = nullptr);

// The scoring of a pass alone, over lists whose polygons have their
// harmonics: every pair, candidate-major, then the best pair; on `workers`
// or with `ws` as match_pass.
pass_result score_pairs(const polylist_type& candidates, const polylist_type& maps,
                        const pair_fit& fit, workspace& ws, trace_writer* trace,
                        pass_workers* workers = nullptr);

}  // namespace fdmatch
