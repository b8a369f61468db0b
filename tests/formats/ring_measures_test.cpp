// Area and centre of rings: the plane formulas, and the geographic ones
// that choose a multipolygon's largest part and a shape's projection centre.
#include "formats/ring_measures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fdmatch::point2;

const std::vector<point2> unit_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(ring_measures, signed_area_is_positive_counter_clockwise_and_far_from_the_origin_exact) {
    EXPECT_EQ(fdmatch::signed_area(unit_square), 1.0);
    const std::vector<point2> clockwise(unit_square.rbegin(), unit_square.rend());
    EXPECT_EQ(fdmatch::signed_area(clockwise), -1.0);
    // A square metre at a UTM northing: the terms relative to the first
    // point keep every digit.
    std::vector<point2> far = unit_square;
    for (point2& p : far) p = {p.x + 500000.0, p.y + 6650000.0};
    EXPECT_EQ(fdmatch::signed_area(far), 1.0);
}

TEST(ring_measures, area_centroid_is_the_centre_of_the_area_not_of_the_points) {
    // An L of three unit squares: the extra points on the long side would
    // pull a mean of the points off the centroid.
    const std::vector<point2> l_shape = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const point2 c = fdmatch::area_centroid(l_shape);
    EXPECT_NEAR(c.x, 5.0 / 6.0, 1e-15);
    EXPECT_NEAR(c.y, 5.0 / 6.0, 1e-15);
    const point2 segment = fdmatch::area_centroid({{0, 0}, {4, 2}});
    EXPECT_EQ(segment.x, 2.0);
    EXPECT_EQ(segment.y, 1.0);
}

TEST(ring_measures, a_ring_across_the_antimeridian_is_centred_on_it) {
    const std::vector<point2> across = {{179, -1}, {-179, -1}, {-179, 1}, {179, 1}};
    const point2 c = fdmatch::geographic_centroid(across);
    EXPECT_NEAR(c.x, -180.0, 1e-12);
    EXPECT_NEAR(c.y, 0.0, 1e-12);
    EXPECT_NEAR(fdmatch::geographic_area(across), 4.0, 1e-9);
}

TEST(ring_measures, geographic_area_shrinks_degrees_of_longitude_with_latitude) {
    // One degree square at the equator against two degrees of longitude at
    // 70 north: larger in degrees, smaller on the ground.
    const std::vector<point2> equator = {{0, -0.5}, {1, -0.5}, {1, 0.5}, {0, 0.5}};
    const std::vector<point2> north = {{0, 69.5}, {2, 69.5}, {2, 70.5}, {0, 70.5}};
    EXPECT_GT(fdmatch::geographic_area(equator), fdmatch::geographic_area(north));
}

TEST(ring_measures, drop_closing_point_removes_only_an_exact_repeat_of_the_first) {
    std::vector<point2> closed = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
    fdmatch::drop_closing_point(closed);
    EXPECT_EQ(closed.size(), 3u);
    std::vector<point2> open = {{0, 0}, {1, 0}, {0, 1}, {0, 1e-300}};
    fdmatch::drop_closing_point(open);
    EXPECT_EQ(open.size(), 4u);
    std::vector<point2> two = {{0, 0}, {0, 0}};
    fdmatch::drop_closing_point(two);
    EXPECT_EQ(two.size(), 2u);
}

}  // namespace
