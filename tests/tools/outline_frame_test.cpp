// Each outline in its own frame: centred, of size 1, and carried back.
#include "tools/outline_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "polygon/polygon_store.h"

using namespace fdmatch;

namespace {

// Squares of side `side` with their lower left corner at (offset, offset).
void square(poly_type& polygon, double side, double offset) {
    // The fifth corner repeats the first, so the outline is closed. A side of 0 puts all five
    // points on (offset, offset), which the test of unframeable polygons starts from.
    const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    polygon.num_points = 5;
    for (int k = 0; k < 5; ++k)
        polygon.points[k] = pt_type{offset + side * corners[k][0], offset + side * corners[k][1], 1.0, 0.0};
}

TEST(outline_frame, brings_every_scale_to_a_centred_outline_of_size_one_and_back) {
    // Each pair is a side and an offset. Several would break a size taken from squared lengths:
    // 1e160 squared overflows and 1e-170 squared underflows to 0. The last square runs from -1e308
    // to 0, and 1e-320 is subnormal.
    const double sides[][2] = {{1, 0},       {1e-320, 0},    {1e-300, 5e-300}, {1e-170, -3e-170},
                               {1e160, 1e160}, {1e300, -2e300}, {1e308, -1e308}};
    poly_type& polygon = *new poly_type;
    for (const auto& s : sides) {
        square(polygon, s[0], s[1]);
        // The copy has to come first, because frame_outline rewrites the points in place.
        const poly_type before = polygon;
        const outline_frame frame = frame_outline(polygon);
        // Both start on the far side of the expected -0.5 and 0.5, so the checks pass only if
        // points of the framed outline set them.
        double low = 1, high = -1;
        for (int k = 0; k < 5; ++k) {
            low = std::fmin(low, std::fmin(polygon.points[k].x, polygon.points[k].y));
            high = std::fmax(high, std::fmax(polygon.points[k].x, polygon.points[k].y));
        }
        EXPECT_NEAR(low, -0.5, 1e-12) << s[0];
        EXPECT_NEAR(high, 0.5, 1e-12) << s[0];
        for (int k = 0; k < 5; ++k) {
            const double x = frame.original(0, polygon.points[k].x);
            const double y = frame.original(1, polygon.points[k].y);
            // Subnormal sides have few bits; the others come back within
            // rounding of their size.
            const double tolerance = s[0] < 1e-300 ? s[0] * 1e-3 : 1e-15 * std::fmax(s[0], std::fabs(s[1]));
            // For the side 1e-320 the tolerance is 1e-323, about two steps of the smallest
            // subnormal; for 1e160 it is 1e145.
            EXPECT_NEAR(x, before.points[k].x, tolerance) << s[0] << " point " << k;
            EXPECT_NEAR(y, before.points[k].y, tolerance) << s[0] << " point " << k;
        }
    }
    delete &polygon;
}

TEST(outline_frame, leaves_a_polygon_it_cannot_frame_as_it_is) {
    poly_type& polygon = *new poly_type;
    const double infinity = std::numeric_limits<double>::infinity();
    const double bad[][2] = {{infinity, 0}, {std::nan(""), 1}, {2, 2}};  // the last: every point at (2, 2)
    for (const auto& b : bad) {
        square(polygon, 0, 2);
        // Only point 1 is moved off (2, 2): to (infinity, 1), then to (NaN, 2). The last row is
        // put back on point 0 below, leaving an outline without extent.
        polygon.points[1].x = b[0];
        polygon.points[1].y = b[1] + 1;
        if (b[0] == 2) polygon.points[1] = polygon.points[0];
        const poly_type before = polygon;
        const outline_frame frame = frame_outline(polygon);
        // Size 1 with exponent 0 is the frame that changes nothing, matching points left as they
        // were.
        EXPECT_EQ(frame.size, 1);
        EXPECT_EQ(frame.exponent, 0);
        for (int k = 0; k < 5; ++k) {
            // NaN is unequal even to itself, so whether x is NaN is compared first and its value
            // only where it is a number.
            EXPECT_EQ(std::isnan(polygon.points[k].x), std::isnan(before.points[k].x));
            if (!std::isnan(before.points[k].x)) {
                EXPECT_EQ(polygon.points[k].x, before.points[k].x);
            }
        }
    }
    delete &polygon;
}

TEST(outline_frame, original_scale_multiplies_the_sizes_ratio_without_overflow) {
    outline_frame small;
    small.size = 1.5;
    small.exponent = -1000;
    outline_frame large;
    large.size = 1.5;
    large.exponent = 1000;
    EXPECT_EQ(original_scale(0.5, small, large), std::ldexp(0.5, 2000));
    EXPECT_EQ(original_scale(0.5, large, small), std::ldexp(0.5, -2000));
}

}  // namespace
