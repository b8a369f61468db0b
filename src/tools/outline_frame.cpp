/*
 * Puts a polygon into a normalised frame and carries values found there back to the original
 * coordinates. frame_outline scales by a power of two, centres on the bounding box and divides by
 * its longer side; original and original_scale undo those steps from the frame it returned.
 */
#include "tools/outline_frame.h"

#include <algorithm>
#include <cmath>

namespace fdmatch {

double outline_frame::original(int axis, double u) const {
    return std::ldexp(centre[axis] + size * u, exponent);
}

outline_frame frame_outline(poly_type& polygon) {
    outline_frame frame;
    double largest = 0;
    for (int k = 0; k < polygon.num_points; ++k) {
        const double x = polygon.points[k].x;
        const double y = polygon.points[k].y;
        // Leaves before a point is changed, so the default frame returned matches the untouched
        // coordinates.
        if (!std::isfinite(x) || !std::isfinite(y)) return frame;
        largest = std::max({largest, std::fabs(x), std::fabs(y)});
    }
    if (polygon.num_points == 0 || largest == 0) return frame;

    const int exponent = std::ilogb(largest);
    double low[2] = {INFINITY, INFINITY};
    double high[2] = {-INFINITY, -INFINITY};
    for (int k = 0; k < polygon.num_points; ++k) {
        const double v[2] = {std::ldexp(polygon.points[k].x, -exponent),
                             std::ldexp(polygon.points[k].y, -exponent)};
        for (int axis = 0; axis < 2; ++axis) {
            low[axis] = std::min(low[axis], v[axis]);
            high[axis] = std::max(high[axis], v[axis]);
        }
    }
    const double size = std::max(high[0] - low[0], high[1] - low[1]);
    // Coinciding points give size 0, which the division below could not take.
    if (!(size > 0)) return frame;

    frame.exponent = exponent;
    frame.size = size;
    for (int axis = 0; axis < 2; ++axis) frame.centre[axis] = (low[axis] + high[axis]) / 2;
    for (int k = 0; k < polygon.num_points; ++k) {
        pt_type& p = polygon.points[k];
        p.x = (std::ldexp(p.x, -exponent) - frame.centre[0]) / size;
        p.y = (std::ldexp(p.y, -exponent) - frame.centre[1]) / size;
    }
    return frame;
}

double original_scale(double framed_scale, const outline_frame& candidate, const outline_frame& map) {
    // Equal sizes with exponents 3 (candidate) and 5 (map) turn a framed scale of 1 into 4.
    return std::ldexp(framed_scale * (map.size / candidate.size), map.exponent - candidate.exponent);
}

}  // namespace fdmatch
