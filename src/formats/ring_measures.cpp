// The geographic measures, over the plane ones of common/ring_area.h.
#include "formats/ring_measures.h"

#include <algorithm>
#include <cmath>

namespace fdmatch {

std::vector<point2> unwrapped_longitudes(const std::vector<point2>& ring) {
    std::vector<point2> out = ring;
    if (ring.empty()) return out;
    const auto [low, high] = std::minmax_element(
        ring.begin(), ring.end(), [](const point2& a, const point2& b) { return a.x < b.x; });
    // A span of exactly 180 is left alone. Longitudes 170 and -170 span 340, so -170 becomes 190
    // and the ring then spans 20.
    if (high->x - low->x <= 180.0) return out;
    for (point2& p : out)
        if (p.x < 0.0) p.x += 360.0;
    return out;
}

point2 geographic_centroid(const std::vector<point2>& ring) {
    point2 centre = area_centroid(unwrapped_longitudes(ring));
    // The unwrapped centroid can lie past the antimeridian: 185 comes back as -175, and 180 itself
    // as -180.
    if (centre.x >= 180.0) centre.x -= 360.0;
    return centre;
}

double geographic_area(const std::vector<point2>& ring) {
    const std::vector<point2> unwrapped = unwrapped_longitudes(ring);
    const double pi = 3.14159265358979323846;
    const double latitude = area_centroid(unwrapped).y;
    // The sign tells only the winding, so it is dropped. One cosine, at the centroid's latitude,
    // serves the whole ring: at 60 degrees the plane area is halved.
    return std::fabs(signed_area(unwrapped)) * std::cos(latitude * pi / 180.0);
}

void drop_closing_point(std::vector<point2>& ring) {
    if (ring.size() > 2 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
}

}  // namespace fdmatch
