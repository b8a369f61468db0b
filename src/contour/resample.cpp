// Perimeter resampling.
//
// Sample j lies at arc length j * perimeter / 256 from the first point. The
// walk that finds its segment resumes where the previous sample's walk
// stopped: the targets never decrease, so a walk restarted from the first
// segment would pass through the same cursor positions with the very same
// running sum, and stop at the same place with the same bits.
#include "contour/resample.h"

#include <cmath>

namespace fdmatch {

double get_distance(pt_type pt1, pt_type pt2) {
    return std::sqrt((pt1.x - pt2.x) * (pt1.x - pt2.x) + (pt1.y - pt2.y) * (pt1.y - pt2.y));
}

double path_length(const poly_type& polygon) {
    double total = 0.0;
    for (int j = 0; j < polygon.num_points - 1; ++j)
        total += get_distance(polygon.points[j], polygon.points[j + 1]);
    return total;
}

// length[j] := get_distance(points[j], points[j + 1]) for every segment, and
// reach[j] := length[0] + ... + length[j], added in this order.
void measure_segments(const pt_type* points, int num_points, double* length, double* reach) {
    double running = 0.0;
    for (int j = 0; j < num_points - 1; ++j) {
        length[j] = get_distance(points[j], points[j + 1]);
        running += length[j];
        reach[j] = running;
    }
}

void resample_polygon(poly_type& polygon, resample_workspace& work) {
    pt_type* const samples = work.samples;
    double* const segment_length = work.segment_length;
    double* const segment_reach = work.segment_reach;
    const int num_points = polygon.num_points;

    if (num_points < 2) {
        // No segment to walk: the contour collapses onto its only point.
        const pt_type only = num_points == 1 ? polygon.points[0] : pt_type{0.0, 0.0, 0.0, 0.0};
        for (int j = 0; j < NUM_SAMPLES; ++j) {
            polygon.points[j] = only;
            polygon.points[j].distance = 0.0;
        }
        polygon.num_points = NUM_SAMPLES;
        return;
    }

    const pt_type* points = polygon.points;
    const int last_segment = num_points - 2;
    measure_segments(points, num_points, segment_length, segment_reach);
    const double total_distance = segment_reach[last_segment];
    const double sample_distance = total_distance / NUM_SAMPLES;

    samples[0] = points[0];
    samples[0].distance = 0.0;

    // The running path length of the walk, standing on segment l, is
    // segment_reach[l]; only on the last segment does it grow by repeats.
    seg_type current_segment{0, 1};
    double current_segment_distance = segment_reach[0];
    for (int j = 1; j < NUM_SAMPLES - 1; ++j) {
        const double sample_dist = j * sample_distance;
        while (sample_dist > current_segment_distance) {
            if (current_segment.l < last_segment) {
                ++current_segment.l;
                ++current_segment.r;
                current_segment_distance = segment_reach[current_segment.l];
            } else {
                const double before = current_segment_distance;
                current_segment_distance += segment_length[last_segment];
                // Re-adding a last segment that adds nothing would never end.
                if (!(current_segment_distance != before)) break;
            }
        }
        const pt_type& p1 = points[current_segment.l];
        const pt_type& p2 = points[current_segment.r];
        const double total_current_seg_distance = segment_length[current_segment.l];
        double t = (current_segment_distance - sample_dist) / total_current_seg_distance;
        t = 1 - t;
        pt_type& sample = samples[j];
        sample.x = p1.x + (p2.x - p1.x) * t;
        sample.y = p1.y + (p2.y - p1.y) * t;
        // The interpolation carries no height; keep the first point's.
        sample.z = points[0].z;
        sample.distance = sample_dist;
    }

    samples[NUM_SAMPLES - 1] = samples[0];
    samples[NUM_SAMPLES - 1].distance = total_distance;

    for (int j = 0; j < NUM_SAMPLES; ++j) polygon.points[j] = samples[j];
    polygon.num_points = NUM_SAMPLES;
}

}  // namespace fdmatch
