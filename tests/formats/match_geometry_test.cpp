// The fitted transform carries candidate points onto the map as the
// matcher defines it: reflect, then scale and rotate, then shift.
#include "formats/match_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fdmatch::point2;

TEST(carried_onto_map, applies_scale_rotation_and_shift_in_that_order) {
    const double quarter = std::acos(0.0);
    const fdmatch::similarity_transform t{2.0, quarter, 10.0, -5.0};
    const auto out = fdmatch::carried_onto_map({{1, 0}, {0, 3}}, t, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].x, 10.0, 1e-15);
    EXPECT_NEAR(out[0].y, -3.0, 1e-15);
    EXPECT_NEAR(out[1].x, 4.0, 1e-15);
    EXPECT_NEAR(out[1].y, -5.0, 1e-15);
}

TEST(carried_onto_map, reflects_across_the_x_axis_before_rotating_when_mirrored) {
    const double quarter = std::acos(0.0);
    const fdmatch::similarity_transform t{1.0, quarter, 0.0, 0.0};
    const auto out = fdmatch::carried_onto_map({{0, 1}}, t, true);
    // (0, 1) -> (0, -1) -> rotated a quarter turn: (1, 0).
    EXPECT_NEAR(out[0].x, 1.0, 1e-15);
    EXPECT_NEAR(out[0].y, 0.0, 1e-15);
}

}  // namespace
