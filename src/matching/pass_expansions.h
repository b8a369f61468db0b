// What the harmonic stage of a pass showed of each polygon of its two lists,
// kept for a second pass over the same lists with the roles exchanged. The
// first pass leaves every polygon resampled and expanded, and resampling and
// expanding it again would give the same bits, so the second pass shows
// what was kept and computes nothing of it.
#pragma once

#include <vector>

#include "matching/series_keeper.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

class pass_expansions {
public:
    // Whether a pass kept the expansions of `list`, the list object itself.
    bool holds(const polylist_type& list) const { return find(list) != nullptr; }
    // Whether it kept the series too (a pass without a trace shows none), for
    // a list it holds.
    bool holds_series(const polylist_type& list) const { return find(list)->with_series; }
    // The series of polygon `index` of `list`, which holds().
    const series_keeper& of(const polylist_type& list, int index) const {
        return find(list)->polygons[static_cast<std::size_t>(index)];
    }
    // The series kept of the polygons of `candidates`, then of `maps`, in
    // the order the harmonic stage shows them; empty unless both lists
    // were kept with their series.
    std::vector<const series_keeper*> series_in_order(const polylist_type& candidates,
                                                      const polylist_type& maps) const;
    // The series of every polygon of `list`, indexed as the list is, shown
    // or not (`with_series`); a list kept before is replaced.
    void keep(const polylist_type& list, std::vector<series_keeper> polygons, bool with_series);

private:
    struct kept_list {
        const polylist_type* list;
        std::vector<series_keeper> polygons;
        bool with_series;
    };
    const kept_list* find(const polylist_type& list) const {
        for (const kept_list& k : lists_)
            if (k.list == &list) return &k;
        return nullptr;
    }
    std::vector<kept_list> lists_;
};

}  // namespace fdmatch
