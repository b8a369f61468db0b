// Where a shape's handed-over coordinates live, so that points can be carried
// back into its file's coordinate system.
#pragma once

namespace fdmatch {

struct shape_frame {
    // false: the coordinates are the layer's own (planar or projected).
    // true: metres in an azimuthal equidistant projection about
    // (centre_x, centre_y), the shape's centroid as longitude and latitude
    // of the layer's geographic coordinate system.
    bool local = false;
    double centre_x = 0.0;
    double centre_y = 0.0;
};

}  // namespace fdmatch
