// The answer for one candidate of a catalogue match.
#pragma once

#include <cstddef>
#include <limits>

namespace fdmatch {

constexpr std::size_t NO_MATCH = static_cast<std::size_t>(-1);

// x' = scale * R(rotation) * (mirrored ? (x, -y) : (x, y)) + (shift_x, shift_y):
// carries the candidate's coordinates onto the map polygon's. Rotation is
// counter-clockwise in radians, in (-pi, pi].
struct similarity_transform {
    double scale = 1.0;
    double rotation = 0.0;
    double shift_x = 0.0;
    double shift_y = 0.0;
};

struct match_row {
    std::size_t candidate = 0;  // index in file order
    // NO_MATCH (and every field after it unset) when no map polygon scores
    // under the limit.
    std::size_t map = NO_MATCH;
    double score = std::numeric_limits<double>::quiet_NaN();
    std::size_t second_map = NO_MATCH;
    double second_score = std::numeric_limits<double>::quiet_NaN();
    similarity_transform transform;
    bool reversed = false;  // the candidate matched traced the other way round
    bool mirrored = false;  // the candidate matched reflected, (x, y) -> (x, -y) first
    // Root mean square distance, in map units, of the map outline's samples
    // (of the outline as read) from the transformed candidate outline:
    // zero to rounding for an exact similarity copy.
    double rms_distance = std::numeric_limits<double>::quiet_NaN();
    double fourier_score = std::numeric_limits<double>::quiet_NaN();  // before re-ranking
};

}  // namespace fdmatch
