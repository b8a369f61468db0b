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

}  // namespace fdmatch
