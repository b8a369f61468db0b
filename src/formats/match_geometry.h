// A candidate's points carried onto the map by the fitted transform.
#pragma once

#include <vector>

#include "fdmatch/match.h"
#include "common/outline.h"

namespace fdmatch {

// x' = scale R(rotation) (mirrored ? (x, -y) : (x, y)) + (shift_x, shift_y),
// in the coordinates the matcher was given (a geographic shape's local
// frame).
std::vector<point2> carried_onto_map(const std::vector<point2>& candidate,
                                     const similarity_transform& transform, bool mirrored);

}  // namespace fdmatch
