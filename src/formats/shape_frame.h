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
    // A local frame of a shape that goes all the way round the globe (a
    // world box, -180 to 180): metres of the equidistant cylindrical
    // projection about the centre instead, where the azimuthal one would
    // fold the box's edges along the poles and the antimeridian onto points.
    bool cylindrical = false;
    // Where a local frame's points are written back: longitudes brought by
    // whole turns into [longitude_from, longitude_from + 360], the span the
    // shape's own longitudes take in its file (-180 for most; 0 for a file
    // in 0..360).
    double longitude_from = -180.0;
};

}  // namespace fdmatch
