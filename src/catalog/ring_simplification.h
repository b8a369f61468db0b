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

}  // namespace fdmatch
