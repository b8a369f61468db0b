// Perimeter resampling exactly as the walk is defined: every sample restarts
// from the first segment. The faster resampler must match it bit for bit.
// Independent of src/contour: none of the resampler's code, its paired square
// roots or its remembered segment, only the polygon type.
#pragma once

#include "polygon/polygon_store.h"

namespace fdmatch_literal {

double literal_distance(fdmatch::pt_type pt1, fdmatch::pt_type pt2);
double literal_total_dist(const fdmatch::poly_type& polygon);
// Resamples `polygon` in place to NUM_SAMPLES points evenly spaced along it.
void literal_resample(fdmatch::poly_type& polygon);

}  // namespace fdmatch_literal
