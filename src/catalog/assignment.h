// The one-to-one assignment of candidates to map outlines.
#pragma once

#include <cstddef>
#include <vector>

#include "catalog/match_result.h"

namespace fdmatch {

struct assignment_edge {
    std::size_t candidate;
    std::size_t map;
    double cost;
};

// Minimum total cost, each map used at most once, a candidate left unmatched
// costing `unmatched_cost`; the map index or NO_MATCH per candidate.
std::vector<std::size_t> assign_one_to_one(std::size_t candidate_count, std::size_t map_count,
                                           const std::vector<assignment_edge>& edges,
                                           double unmatched_cost);

}  // namespace fdmatch
