// The polygons a geometry holds, holes included. Internal to the formats
// layer: it includes GDAL.
#pragma once

#include <vector>

#include <ogr_geometry.h>

#include "formats/shape_geometry.h"

namespace fdmatch {

// Every polygon of `geometry` in the order outer_rings() gives their outer
// rings (a polygon with an empty outer ring is left out by both), each
// outer ring first, then its non-empty holes; points as stored, closing
// point included. Curved rings are approximated by line segments first.
std::vector<std::vector<ring_points>> polygon_parts(const OGRGeometry& geometry);

// Whether `geometry` is a MultiPolygon, a collection or a surface of
// several polygons by its kind, not by its count.
bool holds_many_polygons(const OGRGeometry& geometry);

}  // namespace fdmatch
