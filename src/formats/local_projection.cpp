// Building a transformation costs more than carrying a shape's points with
// it, so the inverse, which only the writer needs, is built when first used.
#include "formats/local_projection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "formats/gdal_session.h"
#include "formats/ring_measures.h"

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

namespace {

// Without the C library's locale: a decimal comma would break the string.
std::string number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

constexpr double DEGREE = 3.14159265358979323846 / 180.0;

// The projection as one PROJ string, taking longitude and latitude in
// radians, when the system is that simple (degrees, Greenwich): PROJ then
// builds it from the string alone, where a pair of systems sends it
// searching its database for operations for every shape, and a pipeline
// with a unit step costs more to build than the bare projection.
std::string direct_pipeline(const OGRSpatialReference& geographic, point2 centre, bool cylindrical) {
    OGRErr error = OGRERR_NONE;
    const double semi_major = geographic.GetSemiMajor(&error);
    if (error != OGRERR_NONE) return "";
    const double inverse_flattening = geographic.GetInvFlattening(&error);
    if (error != OGRERR_NONE) return "";
    if (std::fabs(geographic.GetAngularUnits(nullptr) - DEGREE) > 1e-15 || geographic.GetPrimeMeridian() != 0.0)
        return "";
    const std::string shape = inverse_flattening == 0.0 ? " +R=" + number(semi_major)
                                                       : " +a=" + number(semi_major) + " +rf=" + number(inverse_flattening);
    return std::string(cylindrical ? "+proj=eqc +lat_ts=0" : "+proj=aeqd") + " +lat_0=" +
           number(centre.y) + " +lon_0=" + number(centre.x) + " +x_0=0 +y_0=0" + shape;
}

}  // namespace

local_projection::local_projection(const OGRSpatialReference& geographic, point2 centre)
    : local_projection(shape_frame{true, centre.x, centre.y}, geographic) {}

local_projection::local_projection(const shape_frame& frame, const OGRSpatialReference& geographic) {
    gdal_session session;
    const point2 centre{frame.centre_x, frame.centre_y};
    const std::string pipeline = direct_pipeline(geographic, centre, frame.cylindrical);
    if (!pipeline.empty()) {
        // No systems at either end: the points go into the pipeline as they
        // are, longitude first.
        OGRCoordinateTransformationOptions options;
        options.SetCoordinateOperation(pipeline.c_str(), false);
        forward_.reset(OGRCreateCoordinateTransformation(nullptr, nullptr, options));
        takes_radians_ = true;
    } else {
        forward_.reset(
            OGRCreateCoordinateTransformation(&geographic, local_system(geographic, centre, frame.cylindrical).get()));
    }
    if (!ready()) failure_ = session.first_failure("PROJ refused the projection");
}

srs_ptr local_system(const OGRSpatialReference& geographic, point2 centre, bool cylindrical) {
    srs_ptr local(new OGRSpatialReference());
    local->CopyGeogCSFrom(&geographic);
    // The centre is in the system's angular unit (grads for some); OGR
    // takes projection parameters in degrees.
    const double to_degrees = geographic.GetAngularUnits(nullptr) / DEGREE;
    if (cylindrical)
        local->SetEquirectangular2(centre.y * to_degrees, centre.x * to_degrees, 0.0, 0.0, 0.0);
    else
        local->SetAE(centre.y * to_degrees, centre.x * to_degrees, 0.0, 0.0);
    local->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return local;
}

bool local_projection::to_local(std::vector<point2>& points) {
    if (!ready()) return false;
    if (takes_radians_)
        for (point2& p : points) p = {p.x * DEGREE, p.y * DEGREE};
    return transform_points(*forward_, points);
}

bool local_projection::to_geographic(std::vector<point2>& points) {
    if (!ready()) return false;
    if (!inverse_) {
        gdal_session session;
        inverse_.reset(forward_->GetInverse());
        if (!inverse_) {
            failure_ = session.first_failure("PROJ can't invert the projection");
            return false;
        }
    }
    if (!transform_points(*inverse_, points)) return false;
    if (takes_radians_)
        for (point2& p : points) p = {p.x / DEGREE, p.y / DEGREE};
    return true;
}

shape_frame geographic_frame(const std::vector<point2>& ring) {
    shape_frame frame;
    frame.local = true;
    if (ring.empty()) return frame;
    const auto [west, east] = std::minmax_element(
        ring.begin(), ring.end(), [](const point2& a, const point2& b) { return a.x < b.x; });
    const double low = west->x, high = east->x;
    // A ring whose longitudes span a whole turn goes round the globe rather
    // than across the antimeridian: its centre is its plane centroid.
    frame.cylindrical = high - low >= 360.0;
    const point2 centre = frame.cylindrical ? area_centroid(ring) : geographic_centroid(ring);
    frame.centre_x = centre.x;
    frame.centre_y = centre.y;
    if (low >= -180.0 && high <= 180.0)
        frame.longitude_from = -180.0;
    else if (low >= 0.0 && high <= 360.0)
        frame.longitude_from = 0.0;
    else
        frame.longitude_from = (low + high) / 2 - 180.0;
    return frame;
}

void keep_longitudes(std::vector<point2>& points, const shape_frame& frame) {
    if (!frame.local) return;
    const double from = frame.longitude_from;
    for (point2& p : points) {
        if (!std::isfinite(p.x)) continue;
        if (p.x < from)
            p.x += 360.0 * std::ceil((from - p.x) / 360.0);
        else if (p.x > from + 360.0)
            p.x -= 360.0 * std::ceil((p.x - from - 360.0) / 360.0);
    }
}

}  // namespace fdmatch
