// The rms distance of a match, in map units: how far the map outline's
// samples lie from the candidate outline carried onto the map. Measured in
// double precision on the outline as read (never a simplified level) and
// on the candidate's own vertices, so that an exact similarity copy
// measures zero to rounding, wherever either outline's samples fall. And
// how far the candidate moved.
#pragma once

#include <complex>
#include <vector>

#include "catalog/match_result.h"
#include "catalog/shape_descriptor.h"

namespace fdmatch {

// The squared distance from `p` to the closest point of the closed polygon
// `ring` (infinite for an empty ring).
double squared_distance_to_ring(std::complex<double> p, const std::vector<std::complex<double>>& ring);

// The root mean square, over the map's RING_SAMPLES samples, of each
// sample's distance to the closest point of the transformed candidate
// polygon. `map` is a map outline as read (with its samples), `candidate`
// a candidate as described (with its vertices); NaN when either lacks them.
double match_rms_distance(const shape_descriptor& map, const shape_descriptor& candidate,
                          const similarity_transform& transform, bool mirrored);

// The area centroid of a candidate's ring as read, in its own coordinates:
// the centre a reader sees moving. NaN when the candidate kept no vertices.
point2 candidate_area_centroid(const shape_descriptor& candidate);

// `p` under the transform, with the very products a written layer's
// points are carried by, so a reported move is where the drawn shape went.
point2 transformed_point(point2 p, const similarity_transform& transform, bool mirrored);

// The row's centroid fields: `landed` less `from`, and its length.
void set_centroid_move(match_row& row, point2 from, point2 landed);

}  // namespace fdmatch
