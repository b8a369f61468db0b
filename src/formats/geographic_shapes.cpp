// The reader's steps for a geographic layer's shape, on points a caller
// hands over: the same measures (ring_measures.h) and the same projection
// (local_projection.h), so the frames and the points are the reader's bit
// for bit.
#include "formats/geographic_shapes.h"

#include <charconv>
#include <cmath>

#include "common/fdmatch_error.h"
#include "formats/crs_objects.h"
#include "formats/gdal_session.h"
#include "formats/local_projection.h"
#include "formats/ring_measures.h"

namespace fdmatch {

// Holds the OGR object out of the header, so including the header brings in no GDAL.
struct geographic_shapes::system {
    srs_ptr srs;
    double degree = 1.0;  // one degree in the system's angular unit
};

namespace {

// The shortest digits that read back as the same double, with a decimal point in every locale; 64
// bytes are ample for that form.
std::string shown(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

geographic_shapes::geographic_shapes(const shape_crs& crs) : crs_(crs), system_(std::make_unique<system>()) {
    gdal_session session;
    system_->srs = make_srs(crs);
    // The null test must come first, since the last test dereferences the pointer.
    if (!system_->srs || !crs.is_geographic() || system_->srs->IsGeographic() == 0)
        throw fdmatch_error("not a geographic coordinate system: " + (crs.name().empty() ? crs.wkt() : crs.name()) +
                            "\n");
    const double radians_per_unit = system_->srs->GetAngularUnits(nullptr);
    // In grads a unit is pi/200 radians, so degree becomes 200/180, about 1.11. A unit that isn't
    // positive leaves it at 1.
    if (radians_per_unit > 0.0) system_->degree = 3.14159265358979323846 / 180.0 / radians_per_unit;
}

// Defined here because unique_ptr can delete system only where its type is complete.
geographic_shapes::~geographic_shapes() = default;

std::size_t geographic_shapes::largest_part(const std::vector<std::vector<point2>>& rings) {
    // rings.size() stands for "none yet", and is what the caller gets if no ring qualifies.
    std::size_t largest = rings.size();
    for (std::size_t k = 0; k < rings.size(); ++k) {
        if (rings[k].size() < 2) continue;
        // Strictly greater, so a tie keeps the earlier ring: areas 5, 9, 9 give index 1.
        if (largest == rings.size() || geographic_area(rings[k]) > geographic_area(rings[largest])) largest = k;
    }
    return largest;
}

shape_frame geographic_shapes::project(std::vector<point2>& ring, const std::string& shape) const {
    const double degree = system_->degree;
    // Written as a negated "within range" so that a NaN coordinate, which fails every comparison,
    // is refused too.
    for (const point2& p : ring)
        if (!(std::fabs(p.x) <= 540.0 * degree && std::fabs(p.y) <= 90.0 * degree))
            throw fdmatch_error(shape + ": the point (" + shown(p.x) + ", " + shown(p.y) + ") lies outside -540..540, " +
                                "-90..90, and the shapes are longitude and latitude (" + crs_.name() + ")\n");
    // Taken before to_local overwrites the ring, since the centre and longitude range come from
    // its longitudes and latitudes.
    const shape_frame about = geographic_frame(ring);
    local_projection projection(about, *system_->srs);
    if (!projection.ready() || !projection.to_local(ring))
        throw fdmatch_error(shape + ": can't project it about its centre: " +
                            (projection.failure().empty() ? std::string("a point lies outside the projection")
                                                          : projection.failure()) +
                            "\n");
    return about;
}

namespace {

// failure() has words only when a transformation couldn't be built; a point that fails to carry
// leaves it empty, hence the substitute reason.
[[noreturn]] void refuse_carry(const std::string& shape, const local_projection& projection) {
    throw fdmatch_error(shape + ": can't carry it between longitude and latitude and its frame: " +
                        (projection.failure().empty() ? std::string("a point lies outside the projection")
                                                      : projection.failure()) +
                        "\n");
}

}  // namespace

void geographic_shapes::into_frame(std::vector<point2>& points, const shape_frame& frame,
                                   const std::string& shape) const {
    // A frame that isn't local is the layer's own coordinates, so the points stay as they are.
    if (!frame.local) return;
    local_projection projection(frame, *system_->srs);
    if (!projection.ready() || !projection.to_local(points)) refuse_carry(shape, projection);
}

void geographic_shapes::out_of_frame(std::vector<point2>& points, const shape_frame& frame,
                                     const std::string& shape) const {
    if (!frame.local) return;
    local_projection projection(frame, *system_->srs);
    if (!projection.ready() || !projection.to_geographic(points)) refuse_carry(shape, projection);
    // The inverse may return a longitude a whole turn away from the ring's own. With
    // longitude_from 0, a returned -170 becomes 190.
    keep_longitudes(points, frame);
}

}  // namespace fdmatch
