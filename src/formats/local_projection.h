// The azimuthal equidistant projection about one shape's centre, which
// turns a shape given in longitude and latitude into metres without the
// stretch of a global projection (2:1 at 60 degrees north in plate carree).
// Internal to the formats layer: it includes GDAL.
#pragma once

#include <string>
#include <vector>

#include "common/outline.h"
#include "formats/crs_objects.h"
#include "formats/shape_frame.h"

namespace fdmatch {

class local_projection {
public:
    // `geographic` is the shape's geographic system, longitude first; the
    // projection keeps its datum and ellipsoid.
    local_projection(const OGRSpatialReference& geographic, point2 centre);
    // The projection of a local `frame`: azimuthal, or cylindrical for a
    // shape that goes round the globe.
    local_projection(const shape_frame& frame, const OGRSpatialReference& geographic);

    // Whether PROJ could build it; when not, failure() says why (as it
    // does after to_geographic failed to build the inverse).
    bool ready() const { return forward_ != nullptr; }
    const std::string& failure() const { return failure_; }

    // In place; false when some point could not be carried.
    bool to_local(std::vector<point2>& points);
    bool to_geographic(std::vector<point2>& points);

private:
    transformation_ptr forward_;
    transformation_ptr inverse_;
    std::string failure_;
    bool takes_radians_ = false;  // the direct PROJ string's units
};

// The projected system itself, as OGR defines it: the reference the faster
// direct pipeline is held to.
srs_ptr local_system(const OGRSpatialReference& geographic, point2 centre, bool cylindrical = false);

// The local frame of a shape given by its outer ring in longitude and
// latitude: about its centroid (across the antimeridian when it crosses
// it), cylindrical when its longitudes span a whole turn, and with the
// span its longitudes are written back into.
shape_frame geographic_frame(const std::vector<point2>& ring);

// Each longitude brought by whole turns into the frame's span, as the
// shape's file gives its longitudes: a shape at 200 degrees is written at
// 200, not -160. Nothing changes for a frame that is not local.
void keep_longitudes(std::vector<point2>& points, const shape_frame& frame);

// Carries points with `transformation`, in place; false when any failed.
bool transform_points(OGRCoordinateTransformation& transformation, std::vector<point2>& points);

}  // namespace fdmatch
