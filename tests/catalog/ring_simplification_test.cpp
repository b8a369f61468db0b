// Visvalingam-Whyatt: what goes first and what stays.
#include "catalog/ring_simplification.h"

#include <gtest/gtest.h>

namespace {

using fdmatch::point2;
using fdmatch::simplified_ring;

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
    EXPECT_EQ(simplified_ring(pentagon, 1).size(), 3u);
}

}  // namespace
