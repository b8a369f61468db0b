// Both directions are made at once: a reader needs only the forward one, but
// PROJ resolves the pair from the same definitions for the same cost as one.
#include "formats/local_projection.h"

#include <string>

#include "formats/gdal_session.h"

namespace fdmatch {

bool transform_points(OGRCoordinateTransformation& transformation, std::vector<point2>& points) {
    if (points.empty()) return true;
    std::vector<double> xs(points.size());
    std::vector<double> ys(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
    }
    std::vector<int> carried(points.size(), 0);
    const bool all = transformation.Transform(points.size(), xs.data(), ys.data(), nullptr,
                                              carried.data()) != 0;
    if (!all) return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (carried[i] == 0) return false;
        points[i] = {xs[i], ys[i]};
    }
    return true;
}

local_projection::local_projection(const OGRSpatialReference& geographic, point2 centre) {
    gdal_session session;
    OGRSpatialReference local;
    local.CopyGeogCSFrom(&geographic);
    local.SetAE(centre.y, centre.x, 0.0, 0.0);
    local.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    forward_.reset(OGRCreateCoordinateTransformation(&geographic, &local));
    if (forward_) inverse_.reset(forward_->GetInverse());
    if (!ready()) failure_ = session.first_failure("PROJ refused the projection");
}

bool local_projection::to_local(std::vector<point2>& points) {
    return ready() && transform_points(*forward_, points);
}

bool local_projection::to_geographic(std::vector<point2>& points) {
    return ready() && transform_points(*inverse_, points);
}

}  // namespace fdmatch
