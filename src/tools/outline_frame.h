// Each outline in a frame of its own before the robust fit resamples it:
// centred and of size 1, so that the sums of squares of its harmonics
// neither underflow (a square of side 1e-170) nor overflow (1e160). The
// robust fit's score is free of position and size, so only the scale and
// the means the pass reports need carrying back.
#pragma once

#include "polygon/polygon_store.h"

namespace fdmatch {

// Original coordinate v = 2^exponent * (centre + size * u) of framed u.
struct outline_frame {
    double centre[2] = {0, 0};
    double size = 1;
    int exponent = 0;

    // A coordinate of the framed outline (axis 0: x, 1: y) back in the
    // original's terms.
    double original(int axis, double u) const;
};

// Moves `polygon` into its own frame and returns it. The largest coordinate
// is first brought to [1, 2) by a power of two, which is exact, so the
// centring and the division see every bit the file gave. A polygon with a
// coordinate that is not finite, or whose points all coincide, keeps its
// coordinates (its harmonics are NaN either way) and gets the identity.
outline_frame frame_outline(poly_type& polygon);

// The scale that carries an original candidate onto an original map
// polygon, from the scale between their framed outlines.
double original_scale(double framed_scale, const outline_frame& candidate, const outline_frame& map);

}  // namespace fdmatch
