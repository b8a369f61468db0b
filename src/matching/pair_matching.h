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

// The pairs of candidate `can` (index i) with the `lanes` map polygons
// maps[0 .. lanes - 1] (indexes first_map onwards), fitted side by side:
// out[l] and every value shown to traces[l] (each nullptr or a trace of its
// own) are what match_pair gives lane l's pair alone. 1 <= lanes <= 4.
void match_pairs_side_by_side(const poly_type& can, int i, const poly_type* const* maps,
                              int first_map, int lanes, workspace& ws, trace_writer* const* traces,
                              pair_score* out);

}  // namespace fdmatch
