// Visvalingam-Whyatt simplification of a closed ring: what lets a map
// outline be compared with a coarse candidate at the candidate's level of
// detail.
#pragma once

#include <cstddef>
#include <vector>

#include "common/outline.h"

namespace fdmatch {

// Removes, one at a time, the vertex whose triangle with its neighbours has
// the least area (ties to the lower index) until `target` vertices (at
// least 3) remain. The ring is closed, without a repeated last point.
std::vector<point2> simplified_ring(const std::vector<point2>& ring, std::size_t target);

// Douglas-Peucker run to a count: from the first vertex and the one farthest
// from it, the vertex farthest from the chord of its stretch is kept next
// (ties to the lower index) until `target` vertices (at least 3) are kept.
// Keeps the extremes, as a simplifying export does.
std::vector<point2> farthest_point_ring(const std::vector<point2>& ring, std::size_t target);

}  // namespace fdmatch
