// The rotation's sine and cosine are taken once; each point costs four
// products, kept in one order so the result does not depend on the build.
#include "formats/match_geometry.h"

#include <cmath>

namespace fdmatch {

std::vector<point2> carried_onto_map(const std::vector<point2>& candidate,
                                     const similarity_transform& transform, bool mirrored) {
    const double c = transform.scale * std::cos(transform.rotation);
    const double s = transform.scale * std::sin(transform.rotation);
    std::vector<point2> out;
    out.reserve(candidate.size());
    for (const point2& p : candidate) {
        const double y = mirrored ? -p.y : p.y;
        out.push_back({c * p.x - s * y + transform.shift_x, s * p.x + c * y + transform.shift_y});
    }
    return out;
}

}  // namespace fdmatch
