/*
 * Saves each polygon's count, leading points and harmonics by index on construction; restore
 * writes them back by the same index, so the polygons must not be reordered in between.
 */
#include "driver/pass_changes.h"

#include <algorithm>
#include <cstddef>

namespace fdmatch {

pass_changes::pass_changes(const polylist_type& list) : num_poly_(list.num_poly) {
    saved_.reserve(static_cast<std::size_t>(num_poly_));
    for (int i = 0; i < num_poly_; ++i) {
        const poly_type& p = list.list[i];
        // The smaller bound keeps the copy inside a polygon that has fewer than NUM_SAMPLES
        // points.
        saved_.push_back({p.num_points,
                          std::vector<pt_type>(p.points, p.points + std::min(p.num_points, NUM_SAMPLES)),
                          p.harmonic, p.harmonic_count});
    }
}

void pass_changes::restore(polylist_type& list) const {
    list.num_poly = num_poly_;
    for (int i = 0; i < num_poly_; ++i) {
        const saved_polygon& s = saved_[static_cast<std::size_t>(i)];
        poly_type& p = list.list[i];
        p.num_points = s.num_points;
        std::copy(s.head.begin(), s.head.end(), p.points);
        p.harmonic = s.harmonic;
        p.harmonic_count = s.harmonic_count;
    }
}

}  // namespace fdmatch
