// One-to-one assignment of candidates to map outlines over sparse
// shortlists: the cheapest way to give each map outline to at most one
// candidate. The call a one-to-one match makes, public so that shortlists
// gathered from several processes can be assigned by their caller.
#pragma once

#include <cstddef>
#include <vector>

#include "fdmatch/catalogue.h"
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

// The one-to-one match over candidates' shortlists, as a one-to-one match
// of the catalogue makes it: per candidate, the index of the entry of
// lists[c] whose map outline it is given, or lists[c].size() for none.
//
// The answers are those with the most right expected. Each entry weighs
// (best / score)^4 against the candidate's best score, and its share of
// its shortlist's total weight is the chance that it is the right one; the
// assignment takes the largest total of such shares (assign_one_to_one
// over edges of cost minus the share, leaving a candidate unmatched at no
// cost). Scores count only through their ratios within one shortlist, so
// a candidate whose every score is high (a partial or coarse outline)
// weighs as much as a clean one, and a candidate is never moved off a map
// outline that stands out for it to make room for one to which many fit
// about equally: it is left unmatched instead. An entry scoring at or
// above max_score is never given (its weight still counts in the total).
// Scores are floored at ASSIGNMENT_SCORE_FLOOR; a score that is not a
// number or infinite weighs nothing and is never given.
//
// Throws std::invalid_argument for a NaN max_score or an entry's map at or
// past map_count. Reentrant.
std::vector<std::size_t> assign_shortlists(const std::vector<shortlist>& lists, std::size_t map_count,
                                           double max_score);

// The same assignment over shortlists laid out as columns, one value per
// entry, as a caller that gathers them from other processes holds them:
// entry k is of the shortlist of candidate candidates[k], for map outline
// maps[k], scoring scores[k]; a candidate's shortlist is its entries in
// the order of k, wherever they lie. Nothing else of an entry is read.
// Returns, per candidate, the k of the entry whose map outline it is given
// (of duplicates, the first), or entry_count for none.
//
// Throws std::invalid_argument for a NaN max_score, a candidate at or past
// candidate_count or a map at or past map_count. Reentrant.
std::vector<std::size_t> assign_shortlist_columns(std::size_t candidate_count, std::size_t map_count,
                                                  std::size_t entry_count, const std::size_t* candidates,
                                                  const std::size_t* maps, const double* scores,
                                                  double max_score);

constexpr double ASSIGNMENT_SCORE_FLOOR = 1e-12;

}  // namespace fdmatch
