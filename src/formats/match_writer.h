// Writes matches as a GIS layer: one feature per candidate, its geometry the
// candidate's whole shape (every polygon, with its holes) carried onto the
// map by its fitted transform, in the map's coordinate system, so it can be
// laid over the map in any GIS.
//
// No file is lost on the way: a layer written into an existing GeoPackage
// joins the layers it holds (replacing one of its name only when asked to);
// any other existing file is replaced only when asked to; and the file is
// made apart (in memory, or in a copy beside the old one) and put in place
// only once it is whole, so a failed write leaves the old file as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fdmatch/match.h"
#include "common/outline.h"
#include "formats/shape_crs.h"
#include "formats/shape_frame.h"
#include "formats/shape_geometry.h"
#include "formats/vector_format.h"

namespace fdmatch {

// What the writer needs of the map file: a few numbers per map shape, not
// its rings.
struct map_shape_index {
    std::vector<std::string> ids;     // by map index, as read
    std::vector<shape_frame> frames;  // by map index, as read
    shape_crs crs;                    // read_summary::crs of the map file
};

struct layer_destination {
    std::string path;  // "-": standard output, for GeoJSON only
    vector_format format = vector_format::geojson;
    // Empty: the file's stem ("matches" on standard output). A Shapefile's
    // layer is its file, so it takes no other name.
    std::string layer;
    // Replace an existing layer of that name in a GeoPackage, or an
    // existing file that is not a GeoPackage.
    bool overwrite = false;
    // A MultiPolygon layer; else Polygon, and every feature one polygon.
    bool multipolygon = false;
    // Same-frame matching: the fields end in iou and hausdorff_distance.
    bool same_frame = false;
};

// What a layer written at `destination` would meet: an existing GeoPackage
// to add it to, and whether that holds a layer of its name already.
struct destination_check {
    bool container = false;
    bool has_layer = false;
};

// The destination's refusals before anything is read or written (the
// writer makes them again): throws fdmatch_error, exit status 1, with one
// line when the path is a directory, or is a file (or a Shapefile set
// member) that exists and is not a GeoPackage, or is a GeoPackage holding
// the layer already, unless `overwrite` is set; each says what to do.
destination_check check_layer_destination(const layer_destination& destination);

class match_writer {
public:
    // Checks the destination and starts the layer; nothing is written to
    // it before finish(). `candidate_crs` is read_summary::crs of the
    // candidate file, which unmatched candidates are carried back through.
    // Fields: candidate, map, second_map (strings, the ids as read),
    // score, second_score, scale, rotation (radians, counter-clockwise),
    // shift_x, shift_y, rms_distance (reals; shifts and distance in the
    // matcher's units, metres for geographic data), reversed, mirrored
    // (booleans), centroid_dx, centroid_dy, centroid_distance (reals, in
    // the same units), confidence (real, in [0, 1]). A Shapefile cuts names to 10 characters, and names
    // the centroid fields cent_dx, cent_dy, cent_dist.
    // Throws fdmatch_error with one line: exit status 1 when the file
    // exists and may not be replaced (it says --overwrite does it), holds
    // a layer of that name (likewise), is a directory, or can't be
    // created; 2 for "-" with a format other than GeoJSON, or a Shapefile
    // layer named other than its file.
    match_writer(const layer_destination& destination, map_shape_index maps, shape_crs candidate_crs);
    match_writer(const std::string& path, vector_format format, map_shape_index maps, shape_crs candidate_crs);
    ~match_writer();
    match_writer(const match_writer&) = delete;
    match_writer& operator=(const match_writer&) = delete;

    // One feature. `candidate` and `frame` are as the reader handed them
    // over with the shape the row was matched from; a row without a match
    // writes the candidate where it lies, with map and the fields after it
    // empty. Throws fdmatch_error when the write fails or a point can't be
    // carried back; std::out_of_range for a map index the index doesn't
    // hold; std::invalid_argument for several polygons in a Polygon layer.
    void add(const match_row& row, const std::string& candidate_id, const shape_geometry& candidate,
             const shape_frame& frame);
    // The same for a shape of one ring.
    void add(const match_row& row, const outline& candidate, const shape_frame& frame);

    // Completes the file and puts it in place; throws fdmatch_error naming
    // the system's reason (a full disk) when anything failed to reach it,
    // and then leaves any old file as it was.
    void finish();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace fdmatch
