// Which map outline is each candidate: the catalogue matcher's front.
#pragma once

#include <cstddef>
#include <vector>

#include "catalog/match_result.h"
#include "common/outline.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch {

class map_catalogue;
struct shape_descriptor;

// One row per candidate, in candidate order; identical for every thread
// count. The candidates must be described with the catalogue's harmonic
// count (describe_outline(points, maps.harmonics())), which overrides
// options.harmonics; std::invalid_argument otherwise.
std::vector<match_row> match_described(const map_catalogue& maps,
                                       const std::vector<shape_descriptor>& candidates,
                                       const match_options& options,
                                       const match_progress& progress = {});

// Each candidate's shortlist (candidate_search.h's ranked_shortlist, less
// the entries whose fit breaks the options' scale or rotation bounds; in
// same-frame mode same_frame_search.h's) on options.threads threads, in
// candidate order. Throws `cancelled` when `progress` asks to stop.
std::vector<shortlist> search_shortlists(const map_catalogue& maps,
                                         const std::vector<shape_descriptor>& candidates,
                                         const match_options& options,
                                         const match_progress& progress = {});

// Candidate `index`'s row for entry `chosen` of its shortlist (past the
// end: unmatched).
match_row row_of(std::size_t index, const shortlist& entries, std::size_t chosen,
                 const shape_descriptor& candidate, const map_catalogue& maps);

}  // namespace fdmatch
