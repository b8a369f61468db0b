/*
 * Files each list's polygons under the list object's address and gives two filed lists back as one
 * run of pointers.
 */
#include "matching/pass_expansions.h"

#include <utility>

namespace fdmatch {

void pass_expansions::keep(const polylist_type& list, std::vector<series_keeper> polygons,
                           bool with_series) {
    for (kept_list& k : lists_)
        if (k.list == &list) {
            k.polygons = std::move(polygons);
            k.with_series = with_series;
            return;
        }
    lists_.push_back(kept_list{&list, std::move(polygons), with_series});
}

std::vector<const series_keeper*> pass_expansions::series_in_order(
    const polylist_type& candidates, const polylist_type& maps) const {
    std::vector<const series_keeper*> in_order;
    // The holds tests come first because holds_series dereferences what find returns, null for an
    // unknown list.
    if (!holds(candidates) || !holds(maps) || !holds_series(candidates) || !holds_series(maps))
        return in_order;
    // With 2 candidates, map 1 lands at index 3; the pointers last until either list is kept
    // again.
    for (int i = 0; i < candidates.num_poly; ++i) in_order.push_back(&of(candidates, i));
    for (int j = 0; j < maps.num_poly; ++j) in_order.push_back(&of(maps, j));
    return in_order;
}

}  // namespace fdmatch
