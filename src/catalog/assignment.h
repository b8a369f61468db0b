// One-to-one assignment of candidates to map outlines over sparse shortlists:
// declared with the public face, with the edges a shortlist gives.
#pragma once

#include <cstddef>
#include <vector>

#include "fdmatch/assignment.h"

namespace fdmatch {

// Candidate `candidate`'s edges for assign_shortlists, appended to `edges`:
// one per entry worth giving, its cost minus the entry's share of the
// shortlist's weight. Solved by assign_one_to_one at SHORTLIST_UNMATCHED_COST.
void append_shortlist_edges(std::size_t candidate, const shortlist& entries, double max_score,
                            std::vector<assignment_edge>& edges);

constexpr double SHORTLIST_UNMATCHED_COST = 0.0;

// The entry of `entries` whose map is `assigned` (entries.size() for NO_MATCH
// or a map not in it): of duplicates, the first.
std::size_t entry_of(const shortlist& entries, std::size_t assigned);

}  // namespace fdmatch
