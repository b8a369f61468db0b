// Between shape_crs and OGR's spatial reference objects. Internal to the
// formats layer: it includes GDAL, which callers of the layer never see.
#pragma once

#include <memory>

#include <ogr_spatialref.h>

#include "formats/shape_crs.h"

namespace fdmatch {

struct srs_release {
    void operator()(OGRSpatialReference* srs) const { srs->Release(); }
};
using srs_ptr = std::unique_ptr<OGRSpatialReference, srs_release>;

struct transformation_delete {
    void operator()(OGRCoordinateTransformation* t) const {
        OGRCoordinateTransformation::DestroyCT(t);
    }
};
using transformation_ptr = std::unique_ptr<OGRCoordinateTransformation, transformation_delete>;

// Every system here keeps longitude (or easting) first, whatever order its
// definition gives its axes: that is how the files store points.
srs_ptr make_srs(const shape_crs& crs);
shape_crs describe_srs(const OGRSpatialReference& srs);

// Whether two systems are one, ignoring the order of their axes.
bool same_srs(const OGRSpatialReference& a, const OGRSpatialReference& b);

}  // namespace fdmatch
