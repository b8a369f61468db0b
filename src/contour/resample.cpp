// Perimeter resampling.
//
// Sample j lies at arc length j * perimeter / 256 from the first point. The
// walk that finds its segment resumes where the previous sample's walk
// stopped: the targets never decrease, so a walk restarted from the first
// segment would pass through the same cursor positions with the very same
// running sum, and stop at the same place with the same bits.
#include "contour/resample.h"

#include <cmath>

#include "common/console.h"
#include "contour/listing_streams.h"

double get_distance(pt_type pt1, pt_type pt2) {
    return std::sqrt((pt1.x - pt2.x) * (pt1.x - pt2.x) + (pt1.y - pt2.y) * (pt1.y - pt2.y));
}

double get_distance1(pt_type pt1, pt_type pt2) { return get_distance(pt1, pt2); }

double path_length(const poly_type& polygon) {
    double total = 0.0;
    for (int j = 0; j < polygon.num_points - 1; ++j)
        total += get_distance(polygon.points[j], polygon.points[j + 1]);
    return total;
}

double get_total_dist(int i) { return path_length(map_polygons.list[i]); }

double get_total_dist1(int i) { return path_length(can_polygons.list[i]); }

void resample_polygon(poly_type& polygon) {
    static pt_type samples[NUM_SAMPLES];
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
    const double total_distance = path_length(polygon);
    const double sample_distance = total_distance / NUM_SAMPLES;

    samples[0] = points[0];
    samples[0].distance = 0.0;

    seg_type current_segment{0, 1};
    pt_type p1 = points[0];
    pt_type p2 = points[1];
    double current_segment_distance = get_distance(p1, p2);
    for (int j = 1; j < NUM_SAMPLES - 1; ++j) {
        const double sample_dist = j * sample_distance;
        while (sample_dist > current_segment_distance) {
            const bool on_last_segment = current_segment.r >= num_points - 1;
            if (!on_last_segment) {
                ++current_segment.l;
                ++current_segment.r;
            }
            p1 = points[current_segment.l];
            p2 = points[current_segment.r];
            const double before = current_segment_distance;
            current_segment_distance += get_distance(p1, p2);
            // Re-adding a last segment that adds nothing would never end.
            if (on_last_segment && !(current_segment_distance != before)) break;
        }
        const double total_current_seg_distance = get_distance(p1, p2);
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

namespace {

void resample_list(polylist_type& list) {
    for (int i = 0; i < list.num_poly; ++i) {
        poly_type& polygon = list.list[i];
        resample_polygon(polygon);
        console.text("number_of_sample points = ").d(NUM_SAMPLES).text("  \n");
        for (int k = 0; k < polygon.num_points; ++k)
            outputfilex.lf(polygon.points[k].x).text(" ", 1).lf(polygon.points[k].y).text("\n", 1);
    }
}

}  // namespace

void get_sample() { resample_list(map_polygons); }

void get_sample1() { resample_list(can_polygons); }
