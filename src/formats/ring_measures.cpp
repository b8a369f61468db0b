// Plane formulas over the ring as stored; the closing segment from the last
// point back to the first is always counted, so a repeated first point adds
// nothing.
#include "formats/ring_measures.h"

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

std::vector<point2> unwrapped_longitudes(const std::vector<point2>& ring) {
    std::vector<point2> out = ring;
    if (ring.empty()) return out;
    const auto [low, high] = std::minmax_element(
        ring.begin(), ring.end(), [](const point2& a, const point2& b) { return a.x < b.x; });
    if (high->x - low->x <= 180.0) return out;
    for (point2& p : out)
        if (p.x < 0.0) p.x += 360.0;
    return out;
}

point2 geographic_centroid(const std::vector<point2>& ring) {
    point2 centre = area_centroid(unwrapped_longitudes(ring));
    if (centre.x >= 180.0) centre.x -= 360.0;
    return centre;
}

double geographic_area(const std::vector<point2>& ring) {
    const std::vector<point2> unwrapped = unwrapped_longitudes(ring);
    const double pi = 3.14159265358979323846;
    const double latitude = area_centroid(unwrapped).y;
    return std::fabs(signed_area(unwrapped)) * std::cos(latitude * pi / 180.0);
}

void drop_closing_point(std::vector<point2>& ring) {
    if (ring.size() > 2 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
}

}  // namespace fdmatch
