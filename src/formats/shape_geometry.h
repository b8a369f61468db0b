// A shape's whole geometry as its file holds it: every polygon of the
// feature with its holes, for an output that writes the shape back.
#pragma once

#include <vector>

#include "common/outline.h"

namespace fdmatch {

using ring_points = std::vector<point2>;

struct shape_geometry {
    // polygons[p][0] is a polygon's outer ring, the rest its holes; no ring
    // repeats its first point at the end.
    std::vector<std::vector<ring_points>> polygons;
    // Stored as a MultiPolygon (or a collection), whatever its count, so an
    // output keeps the layer's kind.
    bool multi = false;
};

}  // namespace fdmatch
