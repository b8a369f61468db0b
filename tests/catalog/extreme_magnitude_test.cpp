// Matching is free of the coordinates' magnitude: an outline given in units
// of 1e-300 or of 1e300 matches its copy as one given in metres does, and
// every measure comes back in the units it was given in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fdmatch/match.h"

namespace {

using namespace fdmatch;

constexpr double pi = 3.141592653589793;

// A quadrilateral of no symmetry, so that the fit has one answer.
std::vector<point2> trapezoid(double unit, double dx, double dy) {
    const point2 corners[] = {{0, 0}, {3, 0}, {3, 1}, {0, 2}};
    std::vector<point2> out;
    for (const point2& p : corners) out.push_back({(p.x + dx) * unit, (p.y + dy) * unit});
    return out;
}

struct magnitude_case {
    const char* name;
    double unit;
    bool same_frame;
};

match_options options_for(const magnitude_case& c) {
    match_options options;
    if (c.same_frame) {
        options.same_frame = true;
        options.min_scale = SAME_FRAME_MIN_SCALE;
        options.max_scale = SAME_FRAME_MAX_SCALE;
        options.max_rotation = SAME_FRAME_MAX_ROTATION_DEGREES * pi / 180;
    }
    return options;
}

class at_every_magnitude : public testing::TestWithParam<magnitude_case> {};

TEST_P(at_every_magnitude, an_exact_copy_matches_with_score_zero_and_the_identity) {
    const magnitude_case& c = GetParam();
    const std::vector<outline> maps = {{"m", trapezoid(c.unit, 0, 0)}};
    const std::vector<outline> candidates = {{"c", trapezoid(c.unit, 0, 0)}};
    const match_row row = match_outlines(maps, candidates, options_for(c))[0];
    ASSERT_EQ(row.map, 0u);
    EXPECT_LT(row.score, 1e-9);
    EXPECT_NEAR(row.transform.scale, 1, 1e-9);
    EXPECT_NEAR(row.transform.rotation, 0, 1e-9);
    EXPECT_LT(std::abs(row.transform.shift_x) / c.unit, 1e-9);
    EXPECT_LT(std::abs(row.transform.shift_y) / c.unit, 1e-9);
    EXPECT_TRUE(std::isfinite(row.rms_distance));
    EXPECT_LT(row.rms_distance / c.unit, 1e-9);
    EXPECT_LT(row.centroid_distance / c.unit, 1e-9);
    if (c.same_frame) {
        EXPECT_GT(row.iou, 0.95);
        EXPECT_LE(row.iou, 1.0);
        EXPECT_TRUE(std::isfinite(row.hausdorff_distance));
        EXPECT_LT(row.hausdorff_distance / c.unit, 0.1);
    }
}

TEST_P(at_every_magnitude, a_moved_copy_reports_the_move_in_the_input_units) {
    const magnitude_case& c = GetParam();
    // Moved by a tenth of its width and a twentieth of its height, within
    // what same-frame mode reaches and counts as the same footprint.
    const std::vector<outline> maps = {{"m", trapezoid(c.unit, 0, 0)}};
    const std::vector<outline> candidates = {{"c", trapezoid(c.unit, 0.3, 0.1)}};
    const match_row row = match_outlines(maps, candidates, options_for(c))[0];
    ASSERT_EQ(row.map, 0u);
    EXPECT_LT(row.score, c.same_frame ? 1.0 : 1e-9);
    EXPECT_NEAR(row.transform.scale, 1, 1e-9);
    EXPECT_NEAR(row.transform.rotation, 0, 1e-9);
    // The transform carries the candidate back onto the map.
    EXPECT_NEAR(row.transform.shift_x / c.unit, -0.3, 1e-9);
    EXPECT_NEAR(row.transform.shift_y / c.unit, -0.1, 1e-9);
    EXPECT_NEAR(row.centroid_dx / c.unit, -0.3, 1e-9);
    EXPECT_NEAR(row.centroid_dy / c.unit, -0.1, 1e-9);
    EXPECT_NEAR(row.centroid_distance / c.unit, std::hypot(0.3, 0.1), 1e-9);
    EXPECT_TRUE(std::isfinite(row.rms_distance));
    EXPECT_LT(row.rms_distance / c.unit, 1e-9);
    if (c.same_frame) {
        // The candidate as given against the map: overlapping, not equal.
        EXPECT_GT(row.iou, 0.5);
        EXPECT_LT(row.iou, 0.95);
        EXPECT_GT(row.hausdorff_distance / c.unit, 0.2);
        EXPECT_LT(row.hausdorff_distance / c.unit, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    magnitudes, at_every_magnitude,
    testing::Values(magnitude_case{"tiny", 1e-300, false}, magnitude_case{"below_the_square_root_of_the_least", 1e-160, false},
                    magnitude_case{"below_the_cube_root_of_the_least", 1e-108, false},
                    magnitude_case{"small", 1e-20, false}, magnitude_case{"unit", 1, false},
                    magnitude_case{"large", 1e20, false},
                    magnitude_case{"above_the_cube_root_of_the_largest", 1e103, false},
                    magnitude_case{"above_the_square_root_of_the_largest", 1e160, false},
                    magnitude_case{"huge", 1e300, false},
                    magnitude_case{"tiny_same_frame", 1e-300, true},
                    magnitude_case{"below_the_cube_root_of_the_least_same_frame", 1e-108, true},
                    magnitude_case{"small_same_frame", 1e-20, true},
                    magnitude_case{"unit_same_frame", 1, true},
                    magnitude_case{"large_same_frame", 1e20, true},
                    magnitude_case{"above_the_cube_root_of_the_largest_same_frame", 1e103, true},
                    magnitude_case{"huge_same_frame", 1e300, true}),
    [](const testing::TestParamInfo<magnitude_case>& param) { return std::string(param.param.name); });

}  // namespace
