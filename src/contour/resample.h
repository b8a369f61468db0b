// Resampling of polygons to NUM_SAMPLES points evenly spaced by arc length.
#pragma once

#include "polygon/polygon_store.h"

namespace fdmatch {

// The resampler's scratch: the samples being made, and each segment's length
// and the path length to its end, measured once so that the perimeter and
// the walk add the very values get_distance gives, in the same order. One
// per thread, too large for a stack.
struct resample_workspace {
    pt_type samples[NUM_SAMPLES];
    double segment_length[MAX_POINTS];
    double segment_reach[MAX_POINTS];
};

// Planar distance of two points; z and distance play no part.
double get_distance(pt_type pt1, pt_type pt2);

// Length of the open path through the points of `polygon`.
double path_length(const poly_type& polygon);

// length[j] := get_distance(points[j], points[j + 1]) for the num_points - 1
// segments, and reach[j] := length[0] + ... + length[j], summed in order.
void measure_segments(const pt_type* points, int num_points, double* length, double* reach);

// Replaces the points of `polygon` by its 256 samples.
void resample_polygon(poly_type& polygon, resample_workspace& work);

}  // namespace fdmatch
