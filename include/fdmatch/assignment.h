// One-to-one assignment of candidates to map outlines over sparse
// shortlists: the cheapest way to give each map outline to at most one
// candidate. The call a one-to-one match makes, public so that shortlists
// gathered from several processes can be assigned by their caller.
#pragma once

#include <cstddef>
#include <vector>

#include "fdmatch/match.h"

namespace fdmatch {

struct assignment_edge {
    std::size_t candidate;
    std::size_t map;
    double cost;
};

// Minimum total cost: each map object taken by at most one candidate; a
// candidate left unmatched costs unmatched_cost. Returns, per candidate, its
// map index or NO_MATCH.
//
// - An edge whose cost is not below unmatched_cost is never taken (a tie goes
//   to leaving the candidate unmatched); NaN and infinite costs are never
//   taken; of duplicate edges the cheaper counts.
// - unmatched_cost = +infinity: as many candidates as possible are matched,
//   and among those matchings the cheapest is returned. -infinity: none is.
// - The answer depends only on the set of edges, not on their order. Equal
//   costs are resolved the same way every time: candidates are placed in
//   index order, and a later candidate moves earlier ones only when that is
//   strictly cheaper than taking its own cheapest free map outline (the lower
//   index of equal ones) or staying unmatched.
// - Throws std::invalid_argument for an index out of range or a NaN
//   unmatched_cost. Reentrant.
std::vector<std::size_t> assign_one_to_one(std::size_t candidate_count, std::size_t map_count,
                                           const std::vector<assignment_edge>& edges,
                                           double unmatched_cost);

}  // namespace fdmatch
