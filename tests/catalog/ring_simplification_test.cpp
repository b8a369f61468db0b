// Visvalingam-Whyatt: what goes first and what stays.
#include "catalog/ring_simplification.h"

#include <gtest/gtest.h>

namespace {

using fdmatch::point2;
using fdmatch::farthest_point_ring;
using fdmatch::simplified_ring;

// The edge midpoints span little or no triangle with their neighbours: (1, 0) gives area 0, and
// (1, 2.01) between (2, 2) and (0, 2) gives 0.01, against at least 0.5 at a corner. The comparison
// goes by index, so the survivors must also keep their order and starting point.
TEST(ring_simplification, drops_points_along_edges_before_corners) {
    const std::vector<point2> square = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2.01}, {0, 2}, {0, 1}};
    const std::vector<point2> out = simplified_ring(square, 4);
    const std::vector<point2> corners = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    ASSERT_EQ(out.size(), corners.size());
    for (std::size_t j = 0; j < out.size(); ++j) {
        EXPECT_EQ(out[j].x, corners[j].x) << j;
        EXPECT_EQ(out[j].y, corners[j].y) << j;
    }
}

TEST(ring_simplification, keeps_a_ring_already_small_enough_and_never_goes_below_three) {
    const std::vector<point2> triangle = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(simplified_ring(triangle, 8).size(), 3u);
    const std::vector<point2> pentagon = {{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}};
    // A limit of 1 still leaves three points, the fewest that make a ring.
    EXPECT_EQ(simplified_ring(pentagon, 1).size(), 3u);
}

TEST(ring_simplification, farthest_points_keep_a_thin_spike) {
    // A square with a needle: tiny in area, far out.
    const std::vector<point2> ring = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2.01, 9}, {2.02, 1},
                                      {2, 2}, {1, 2}, {0, 2}};
    // Tests for exactly 9, which works because surviving points are unaltered copies of the input.
    const auto has_tip = [](const std::vector<point2>& r) {
        for (const point2& p : r)
            if (p.y == 9) return true;
        return false;
    };
    // The needle's triangle is only 0.5 * 0.02 * 8 = 0.08, so removal by area would drop it before
    // the corners.
    EXPECT_TRUE(has_tip(farthest_point_ring(ring, 5)));
    EXPECT_EQ(farthest_point_ring(ring, 5).size(), 5u);
    EXPECT_EQ(farthest_point_ring(ring, 50).size(), ring.size());
}

}  // namespace
