// The outer rings of the polygons a geometry holds. Internal to the formats
// layer: it includes GDAL.
#pragma once

#include <vector>

#include <ogr_geometry.h>

#include "common/outline.h"

namespace fdmatch {

// The outer ring of every polygon in `geometry`, in the order it holds
// them: a Polygon gives one, a MultiPolygon, a collection or a polyhedral
// surface one per polygon member; curved rings are approximated by line
// segments first. Lines and points give none, nor do empty rings. Each
// ring keeps its points as stored, closing point included.
std::vector<std::vector<point2>> outer_rings(const OGRGeometry& geometry);

}  // namespace fdmatch
