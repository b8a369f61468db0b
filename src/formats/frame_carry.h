// Points of one shape's frame re-expressed in another's, for a measure that
// spans two shapes: a geographic layer's shapes each lie in metres about
// their own centres, so a point of one is compared with another only after
// the trip through longitude and latitude.
#pragma once

#include <vector>

#include "common/outline.h"
#include "formats/shape_crs.h"
#include "formats/shape_frame.h"

namespace fdmatch {

// In place, from frame `from` into frame `to`, both frames of shapes in
// `crs`; a frame that is not local is the layer's own coordinates. False
// when a point can't be carried (or a local frame has no geographic
// system to be about).
bool carry_between_frames(std::vector<point2>& points, const shape_frame& from, const shape_frame& to,
                          const shape_crs& crs);

}  // namespace fdmatch
