// Shapes held as points already, outside any file, in a geographic
// coordinate system: each brought into the frame the reader gives the same
// shape read from a file (a multipolygon's parts ranked by geographic
// area, the ring kept projected about its own centre), so that a caller
// holding geometries (the Python package) matches what fdmatch-tools
// matches. No GDAL in this header.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/outline.h"
#include "formats/shape_crs.h"
#include "formats/shape_frame.h"

namespace fdmatch {

class geographic_shapes {
public:
    // Throws fdmatch_error when `crs` is not a geographic system OGR knows.
    explicit geographic_shapes(const shape_crs& crs);
    ~geographic_shapes();
    geographic_shapes(const geographic_shapes&) = delete;
    geographic_shapes& operator=(const geographic_shapes&) = delete;

    const shape_crs& crs() const { return crs_; }

    // The ring the reader takes as a shape's largest part of `rings` (each
    // without its closing point): the first of the most geographic area
    // among those of two points or more; rings.size() when none has two.
    static std::size_t largest_part(const std::vector<std::vector<point2>>& rings);

    // `ring` (longitude first, its closing point dropped) in metres about
    // its own centre, and the frame it then lies in. Throws fdmatch_error,
    // its message beginning with `shape`, for a point outside longitude and
    // latitude's range or one PROJ can't carry.
    shape_frame project(std::vector<point2>& ring, const std::string& shape) const;

    // Points between longitude and latitude and a local frame (one that
    // project gave), in place, as the match writer carries a candidate:
    // into its own frame, onto its map shape there, and out of the map
    // shape's frame. Throws fdmatch_error, beginning with `shape`, for a
    // point PROJ can't carry.
    void into_frame(std::vector<point2>& points, const shape_frame& frame, const std::string& shape) const;
    void out_of_frame(std::vector<point2>& points, const shape_frame& frame, const std::string& shape) const;

private:
    struct system;
    shape_crs crs_;
    std::unique_ptr<system> system_;
};

}  // namespace fdmatch
