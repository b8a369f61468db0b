// One input of scores, svg, generate and dxf: any vector file OGR opens, or
// polygon text, read into the list of fixed capacity the fits take (at most
// MAX_POLYGONS shapes of at most MAX_POINTS points), with each shape's id
// and frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/shape_crs.h"
#include "formats/shape_frame.h"
#include "formats/shape_reader.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

struct command_input {
    polylist_ptr polygons;
    std::vector<std::string> ids;     // by index: the 0-based index for polygon text
    std::vector<shape_frame> frames;  // by index: where a geographic shape's metres lie
    shape_crs crs;                    // the system the shapes refer to; empty for polygon text
    std::size_t skipped = 0;          // features without a polygon geometry
};

// Reads `path` ("-": standard input, read once). Polygon text is read
// strictly, with the store's capacities; any other file through
// read_shapes, refused beyond the capacities in one line naming the file.
// A GIS ring is a closed contour: it comes with its closing point (the
// first point repeated at the end), so it gives the samples of the same ring
// as closed polygon text; polygon text is taken as written, closed only when
// its last point repeats its first, as fdmatch takes it. The capacity counts
// the closing point. Throws fdmatch_error.
command_input read_command_input(const std::string& path, const read_options& options);

// The map and candidate inputs of scores and svg. The candidates are
// brought into the map's coordinate system; standard input named twice is
// read once and serves as both.
struct map_and_candidates {
    command_input maps;
    command_input read_candidates;  // empty when both were standard input
    bool same_input = false;

    const command_input& candidates() const { return same_input ? maps : read_candidates; }
};

map_and_candidates read_map_and_candidates(const std::string& map_path, const read_options& map_options,
                                           const std::string& candidate_path, read_options candidate_options);

// "3 features without a polygon skipped in map file a.geojson\n", or ""
// when none was.
std::string skipped_note(const command_input& input, const std::string& path, const std::string& role);

}  // namespace fdmatch
