// Independent of src/contour (see literal_resample.h).
#include "literal/literal_resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fdmatch_literal {

using namespace fdmatch;

// Walks a polygon's outline by arc length and replaces its points with NUM_SAMPLES samples
// interpolated on its segments. The perimeter is summed first and divided into equal steps. Each
// interior sample then walks from segment 0 until the running length reaches its own arc length,
// and is placed on the segment found there. Distances use x and y only, so z and the stored arc
// length have no effect on the spacing.
double literal_distance(pt_type pt1, pt_type pt2) {
    return std::sqrt((pt1.x - pt2.x) * (pt1.x - pt2.x) + (pt1.y - pt2.y) * (pt1.y - pt2.y));
}

double literal_total_dist(const poly_type& polygon) {
    double total_distance = 0.0;
    for (int j = 0; j < polygon.num_points - 1; ++j)
        total_distance = total_distance + literal_distance(polygon.points[j], polygon.points[j + 1]);
    return total_distance;
}

void literal_resample(poly_type& polygon) {
    // A separate buffer, since each sample's walk reads the original vertices; writing into
    // polygon.points earlier would move the segments that later samples are measured on.
    std::vector<pt_type> samples(NUM_SAMPLES);
    const int num_points = polygon.num_points;
    // No segment to walk: every sample is the only point (the origin when
    // there is none), at arc length 0.
    if (num_points <= 1) {
        pt_type sample{0.0, 0.0, 0.0, 0.0};
        if (num_points == 1) sample = polygon.points[0];
        sample.distance = 0.0;
        std::fill(polygon.points, polygon.points + NUM_SAMPLES, sample);
        polygon.num_points = NUM_SAMPLES;
        return;
    }

    const double total_distance = literal_total_dist(polygon);
    const int num_of_sample_pts = NUM_SAMPLES;
    const double sample_distance = total_distance / num_of_sample_pts;
    samples[0] = polygon.points[0];
    samples[0].distance = 0.0;
    for (int j = 1; j < num_of_sample_pts - 1; ++j) {
        seg_type current_segment{0, 1};
        pt_type p1 = polygon.points[current_segment.l];
        pt_type p2 = polygon.points[current_segment.r];
        double current_segment_distance = literal_distance(p1, p2);
        const double sample_dist = j * sample_distance;
        // Strictly greater: a sample that falls exactly on a vertex stays on the segment ending
        // there, with t = 1.
        while (sample_dist > current_segment_distance) {
            if (current_segment.r < num_points - 1) {
                current_segment.l = current_segment.l + 1;
                current_segment.r = current_segment.r + 1;
            } else if (current_segment_distance + literal_distance(p1, p2) == current_segment_distance) {
                // Re-adding a last segment that adds nothing would loop for ever.
                break;
            }
            p1 = polygon.points[current_segment.l];
            p2 = polygon.points[current_segment.r];
            current_segment_distance = current_segment_distance + literal_distance(p1, p2);
        }
        const double total_current_seg_distance = literal_distance(p1, p2);
        // The part of the segment beyond the sample, as a fraction. For a square of side 10 and
        // 256 samples, j = 100 lies at 15.625 and the walk stops at 20: 4.375 / 10 = 0.4375, so t
        // becomes 0.5625 and the point is (10, 5.625).
        double t = (current_segment_distance - sample_dist) / total_current_seg_distance;
        t = 1 - t;
        samples[j].x = p1.x + (p2.x - p1.x) * t;
        samples[j].y = p1.y + (p2.y - p1.y) * t;
        samples[j].z = polygon.points[0].z;
        samples[j].distance = sample_dist;
    }
    // The last sample closes the outline: it repeats the first and differs only in its distance,
    // the full perimeter.
    samples[num_of_sample_pts - 1] = samples[0];
    samples[num_of_sample_pts - 1].distance = total_distance;
    for (int j = 0; j < num_of_sample_pts; ++j) polygon.points[j] = samples[j];
    polygon.num_points = num_of_sample_pts;
}
}  // namespace fdmatch_literal
