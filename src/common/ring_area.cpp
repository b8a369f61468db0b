// Plane formulas over the ring as stored; the closing segment from the last
// point back to the first is always counted, so a repeated first point adds
// nothing.
#include "common/ring_area.h"

#include <algorithm>
#include <cmath>

namespace fdmatch {

namespace {

// The sweep both measures make: the cross products of the triangle fan from
// the first point, relative to it so that coordinates far from the origin
// (UTM northings, 1e7) do not swamp the sums, and their first moments.
struct fan_sums {
    double twice_area = 0.0;
    double sx = 0.0;
    double sy = 0.0;
};

fan_sums triangle_fan(const std::vector<point2>& ring) {
    fan_sums sums;
    const point2 origin = ring[0];
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        const double ax = ring[i].x - origin.x;
        const double ay = ring[i].y - origin.y;
        const double bx = ring[i + 1].x - origin.x;
        const double by = ring[i + 1].y - origin.y;
        const double cross = ax * by - bx * ay;
        sums.twice_area += cross;
        sums.sx += (ax + bx) * cross;
        sums.sy += (ay + by) * cross;
    }
    return sums;
}

}  // namespace

double signed_area(const std::vector<point2>& ring) {
    if (ring.size() < 3) return 0.0;
    return 0.5 * triangle_fan(ring).twice_area;
}

point2 area_centroid(const std::vector<point2>& ring) {
    const std::size_t n = ring.size();
    if (n == 0) return {0.0, 0.0};
    const point2 origin = ring[0];
    const fan_sums fan = triangle_fan(ring);
    const double twice_area = fan.twice_area;
    double extent = 0.0;
    for (const point2& p : ring)
        extent = std::max({extent, std::fabs(p.x - origin.x), std::fabs(p.y - origin.y)});
    // An area lost in rounding next to the ring's size encloses nothing.
    if (!(std::fabs(twice_area) > 1e-12 * extent * extent)) {
        double mx = 0.0;
        double my = 0.0;
        for (const point2& p : ring) {
            mx += p.x - origin.x;
            my += p.y - origin.y;
        }
        return {origin.x + mx / static_cast<double>(n), origin.y + my / static_cast<double>(n)};
    }
    return {origin.x + fan.sx / (3.0 * twice_area), origin.y + fan.sy / (3.0 * twice_area)};
}

}  // namespace fdmatch
