// Shapes given in longitude and latitude, each projected about its own
// centre by the code that projects them for fdmatch-tools, and the moves of
// matched candidates measured across those frames as the command measures
// them. Built where the formats layer (GDAL) is.
#pragma once

#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch_python {

// Whether this build projects geographic shapes (it has the formats layer).
bool projects_geographic();

// shapes: one list per shape of its outer rings as (n, 2) float64 arrays,
// longitude first, closing points dropped (an empty array for an empty
// part); names: one per shape, for messages. Returns (arrays, shape, part,
// centres): each ring kept (the largest part of each shape, or every part
// of two points or more with all_parts) projected, the shape and part it
// is of, and an (m, 4) array of the frames they lie in: the centre each
// is projected about, 1 for a cylindrical frame (a shape round the globe)
// and 0 for an azimuthal one, and the longitude its span is written back
// from. Throws
// fdmatch.Error with the message the command gives.
pybind11::tuple project_geographic(const pybind11::list& shapes, const pybind11::list& names,
                                   const std::string& crs_definition, bool all_parts);

// A candidate's polygons (each a list of rings, (n, 2) arrays in
// longitude and latitude without closing points) carried onto its map
// shape as the command's GIS layer carries it: into the candidate's frame
// (`from_frame`, a row of project_geographic's frames), by the transform
// there, out of the map shape's (`to_frame`). Returns the polygons so carried.
pybind11::list carry_geographic(const pybind11::list& polygons, const std::string& crs_definition,
                                const std::string& name, const pybind11::handle& from_frame,
                                const pybind11::handle& to_frame,
                                const fdmatch::similarity_transform& transform, bool mirrored);

// The rows' centroid fields measured across frames, for `frames` a tuple
// (crs definition, map frames (M, 4), candidate frames (N, 4)) of shapes
// projected about those centres; nothing for None. rows[c] is
// candidates[c]'s.
void measure_moves_across_frames(std::vector<fdmatch::match_row>& rows, const fdmatch::catalogue& maps,
                                 const std::vector<fdmatch::outline_view>& candidates,
                                 const pybind11::object& frames);

}  // namespace fdmatch_python
