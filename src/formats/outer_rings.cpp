// Holes never reach the matcher: an outline is compared by its outer ring.
// The walk is polygon_parts()'s, so that part k of one is part k of the
// other.
#include "formats/outer_rings.h"

#include <utility>

#include "formats/polygon_parts.h"

namespace fdmatch {

std::vector<std::vector<point2>> outer_rings(const OGRGeometry& geometry) {
    std::vector<std::vector<point2>> rings;
    for (std::vector<ring_points>& polygon : polygon_parts(geometry)) rings.push_back(std::move(polygon.front()));
    return rings;
}

}  // namespace fdmatch
