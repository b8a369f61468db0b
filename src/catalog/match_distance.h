// The rms distance of a match, in map units: how far the map outline's
// samples lie from the candidate outline carried onto the map. Measured in
// double precision on the outline as read (never a simplified level) and
// on the candidate's own vertices, so that an exact similarity copy
// measures zero to rounding, wherever either outline's samples fall.
#pragma once

#include "catalog/match_result.h"
#include "catalog/shape_descriptor.h"

namespace fdmatch {

// The root mean square, over the map's RING_SAMPLES samples, of each
// sample's distance to the closest point of the transformed candidate
// polygon. `map` is a map outline as read (with its samples), `candidate`
// a candidate as described (with its vertices); NaN when either lacks them.
double match_rms_distance(const shape_descriptor& map, const shape_descriptor& candidate,
                          const similarity_transform& transform, bool mirrored);

}  // namespace fdmatch
