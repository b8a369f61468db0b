// Each call builds its projections afresh: a measure per matched pair, which
// costs what the reader paid to project the two shapes in the first place.
#include "formats/frame_carry.h"

#include "formats/crs_objects.h"
#include "formats/gdal_session.h"
#include "formats/local_projection.h"

namespace fdmatch {

bool carry_between_frames(std::vector<point2>& points, const shape_frame& from, const shape_frame& to,
                          const shape_crs& crs) {
    if (!from.local && !to.local) return true;
    if (from.local && to.local && from.centre_x == to.centre_x && from.centre_y == to.centre_y &&
        from.cylindrical == to.cylindrical)
        return true;
    if (crs.empty()) return false;
    gdal_session session;
    const srs_ptr geographic = make_srs(crs);
    if (!geographic) return false;
    if (from.local) {
        local_projection out_of(from, *geographic);
        if (!out_of.ready() || !out_of.to_geographic(points)) return false;
    }
    if (to.local) {
        local_projection into(to, *geographic);
        if (!into.ready() || !into.to_local(points)) return false;
    }
    return true;
}

}  // namespace fdmatch
