// The classic fit of one candidate/map pair: a closed-form start from
// harmonics 1 and 2, sixteen least-squares refinements over all harmonics,
// and the squared residual of the fitted prediction as the pair's score.
#pragma once

#include "matching/pair_score.h"
#include "matching/trace_writer.h"
#include "matching/workspace.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

constexpr int REFINE_ITERATIONS = 16;

// Estimates and scores candidate `can` (index i of its list) against map
// polygon `map` (index j), both with their harmonics; ws.parameters are left
// at the pair's adjusted values, which the result repeats.
pair_score match_pair(const poly_type& can, int i, const poly_type& map, int j, workspace& ws,
                      trace_writer* trace);

}  // namespace fdmatch
