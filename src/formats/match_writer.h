// Writes matches as a GIS layer: one feature per candidate, its geometry the
// candidate carried onto the map by its fitted transform, in the map's
// coordinate system, so it can be laid over the map in any GIS.
//
// Where the rings come from: the writer takes each candidate's ring as
// read_shapes handed it over, one at a time. A caller that keeps only the
// descriptors reads the candidate file a second time while writing when
// can_read_again() says it may (a regular file), and otherwise keeps the
// rings it reads, which it needs to do only when geometry is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fdmatch/match.h"
#include "common/outline.h"
#include "formats/shape_crs.h"
#include "formats/shape_frame.h"
#include "formats/vector_format.h"

namespace fdmatch {

// What the writer needs of the map file: a few numbers per map shape, not
// its rings.
struct map_shape_index {
    std::vector<std::string> ids;     // by map index, as read
    std::vector<shape_frame> frames;  // by map index, as read
    shape_crs crs;                    // read_summary::crs of the map file
};

class match_writer {
public:
    // Creates `path` in `format`, replacing any dataset of that name; "-"
    // is standard output, for GeoJSON only. The layer is named after the
    // file. `candidate_crs` is read_summary::crs of the candidate file,
    // which unmatched candidates are carried back through.
    // Fields: candidate, map, second_map (strings, the ids as read),
    // score, second_score, scale, rotation (radians, counter-clockwise),
    // shift_x, shift_y, rms_distance (reals; shifts and distance in the
    // matcher's units, metres for geographic data), reversed, mirrored
    // (booleans), centroid_dx, centroid_dy, centroid_distance (reals, in
    // the same units). A Shapefile cuts names to 10 characters, and names
    // the centroid fields cent_dx, cent_dy, cent_dist.
    // Throws fdmatch_error when the file can't be created (exit status 1),
    // or for "-" with a format other than GeoJSON (exit status 2).
    match_writer(const std::string& path, vector_format format, map_shape_index maps,
                 shape_crs candidate_crs);
    ~match_writer();
    match_writer(const match_writer&) = delete;
    match_writer& operator=(const match_writer&) = delete;

    // One feature. `candidate` and `frame` are as read_shapes handed them
    // over; a row without a match writes the candidate where it lies, with
    // map and the fields after it empty. Throws fdmatch_error when the write
    // fails or a point can't be carried back; std::out_of_range for a map
    // index the index doesn't hold.
    void add(const match_row& row, const outline& candidate, const shape_frame& frame);

    // Closes the file; throws fdmatch_error when anything failed to reach
    // it (a full disk), so a failed write is never reported as success.
    void finish();

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace fdmatch
