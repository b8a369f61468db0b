// Area and area centroid of a ring in plane coordinates: which part of a
// multipolygon is the largest, about which point a geographic shape is
// projected, and where a matched shape's centre moved.
#pragma once

#include <vector>

#include "common/outline.h"

namespace fdmatch {

// Shoelace area, positive for a counter-clockwise ring.
double signed_area(const std::vector<point2>& ring);

// Centroid of the area enclosed; the mean of the points when the ring
// encloses none (a segment, points on a line).
point2 area_centroid(const std::vector<point2>& ring);

}  // namespace fdmatch
