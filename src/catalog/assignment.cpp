// A greedy stand-in for the optimal assignment: cheapest edges first.
#include "catalog/assignment.h"

#include <algorithm>

namespace fdmatch {

std::vector<std::size_t> assign_one_to_one(std::size_t candidate_count, std::size_t map_count,
                                           const std::vector<assignment_edge>& edges,
                                           double unmatched_cost) {
    std::vector<assignment_edge> sorted = edges;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const assignment_edge& a, const assignment_edge& b) { return a.cost < b.cost; });
    std::vector<std::size_t> out(candidate_count, NO_MATCH);
    std::vector<bool> taken(map_count, false);
    for (const assignment_edge& e : sorted) {
        if (!(e.cost < unmatched_cost) || out[e.candidate] != NO_MATCH || taken[e.map]) continue;
        out[e.candidate] = e.map;
        taken[e.map] = true;
    }
    return out;
}

}  // namespace fdmatch
