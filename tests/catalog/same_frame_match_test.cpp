// Same-frame matching: two surveys of one block of footprints matched by
// shape and place together, the fit held near the identity, and the
// bounds on a fit outside that mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"
#include "conflation_scene.h"
#include "fdmatch/match.h"

namespace {

using namespace fdmatch;
using conflation_scene::footprints;
using conflation_scene::NO_TRUTH;

constexpr double pi = 3.141592653589793;

match_options same_frame_options() {
    match_options options;
    options.same_frame = true;
    options.min_scale = SAME_FRAME_MIN_SCALE;
    options.max_scale = SAME_FRAME_MAX_SCALE;
    options.max_rotation = SAME_FRAME_MAX_ROTATION_DEGREES * pi / 180;
    return options;
}

struct tally {
    std::size_t surveyed = 0;  // candidates with a true map footprint
    std::size_t right = 0;
    std::size_t added = 0;
    std::size_t added_unmatched = 0;
};

tally count(const conflation_scene::scene& scene, const std::vector<match_row>& rows) {
    tally t;
    for (std::size_t c = 0; c < rows.size(); ++c) {
        if (scene.truth[c] == NO_TRUTH) {
            ++t.added;
            if (rows[c].map == NO_MATCH) ++t.added_unmatched;
        } else {
            ++t.surveyed;
            if (rows[c].map == scene.truth[c]) ++t.right;
        }
    }
    return t;
}

struct scene_case {
    const char* name;
    footprints kind;
    std::uint32_t seed;
    double least_right;  // share of the surveyed candidates
    assign_mode assign;
};

class same_frame_scenes : public testing::TestWithParam<scene_case> {};

// Near-identical rectangles differ only in where they lie; shape alone
// names almost none of them right. Distinctive footprints must all be.
TEST_P(same_frame_scenes, names_nearly_every_surveyed_footprint_and_leaves_added_ones_unmatched) {
    const scene_case& c = GetParam();
    conflation_scene::scene_options options;
    options.kind = c.kind;
    options.seed = c.seed;
    options.missing = 6;
    options.added = 5;
    const conflation_scene::scene scene = conflation_scene::make_scene(options);
    match_options matching = same_frame_options();
    matching.assign = c.assign;
    const std::vector<match_row> rows = match_outlines(scene.maps, scene.candidates, matching);
    ASSERT_EQ(rows.size(), scene.candidates.size());
    const tally t = count(scene, rows);
    EXPECT_EQ(t.surveyed, 394u);
    EXPECT_GE(static_cast<double>(t.right), c.least_right * static_cast<double>(t.surveyed)) << t.right;
    EXPECT_EQ(t.added_unmatched, t.added);
    for (const match_row& row : rows) {
        if (row.map == NO_MATCH) continue;
        EXPECT_GE(row.transform.scale, SAME_FRAME_MIN_SCALE);
        EXPECT_LE(row.transform.scale, SAME_FRAME_MAX_SCALE);
        EXPECT_LE(std::abs(row.transform.rotation), SAME_FRAME_MAX_ROTATION_DEGREES * pi / 180);
        EXPECT_GT(row.iou, 0.0);
        EXPECT_LE(row.iou, 1.0);
        EXPECT_GE(row.hausdorff_distance, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    scenes, same_frame_scenes,
    testing::Values(scene_case{"rectangles", footprints::rectangles, 1, 0.995, assign_mode::best},
                    scene_case{"rectangles_again", footprints::rectangles, 7, 0.995, assign_mode::best},
                    scene_case{"rectangles_one_to_one", footprints::rectangles, 3, 0.995,
                               assign_mode::one_to_one},
                    scene_case{"distinctive", footprints::distinctive, 2, 1.0, assign_mode::best},
                    scene_case{"distinctive_again", footprints::distinctive, 9, 1.0, assign_mode::best}),
    [](const testing::TestParamInfo<scene_case>& param) { return std::string(param.param.name); });

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(same_frame_match, gives_the_same_rows_on_every_thread_count) {
    conflation_scene::scene_options options;
    options.seed = 5;
    options.added = 3;
    const conflation_scene::scene scene = conflation_scene::make_scene(options);
    match_options matching = same_frame_options();
    matching.threads = 1;
    const std::vector<match_row> one = match_outlines(scene.maps, scene.candidates, matching);
    for (unsigned threads : {2u, 7u}) {
        matching.threads = threads;
        const std::vector<match_row> many = match_outlines(scene.maps, scene.candidates, matching);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t r = 0; r < one.size(); ++r) {
            EXPECT_EQ(many[r].map, one[r].map);
            EXPECT_EQ(many[r].second_map, one[r].second_map);
            for (auto field : {&match_row::score, &match_row::second_score, &match_row::rms_distance,
                               &match_row::centroid_distance, &match_row::iou, &match_row::hausdorff_distance})
                EXPECT_TRUE(same_bits(many[r].*field, one[r].*field)) << r;
            EXPECT_TRUE(same_bits(many[r].transform.shift_x, one[r].transform.shift_x)) << r;
        }
    }
}

std::vector<point2> rectangle(double x, double y, double w, double h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// The points turned by `angle` and scaled by `scale` about (cx, cy).
std::vector<point2> turned(std::vector<point2> points, double cx, double cy, double angle, double scale) {
    for (point2& p : points) {
        const double x = p.x - cx, y = p.y - cy;
        p = {cx + scale * (std::cos(angle) * x - std::sin(angle) * y),
             cy + scale * (std::sin(angle) * x + std::cos(angle) * y)};
    }
    return points;
}

TEST(same_frame_match, measures_an_exact_copy_as_a_full_overlap_in_place) {
    const std::vector<outline> maps = {{"a", rectangle(1000, 2000, 10, 6)}};
    const std::vector<outline> candidates = {{"a", rectangle(1000, 2000, 10, 6)}};
    const match_row row = match_outlines(maps, candidates, same_frame_options())[0];
    ASSERT_EQ(row.map, 0u);
    EXPECT_NEAR(row.transform.scale, 1, 1e-6);
    EXPECT_NEAR(row.transform.rotation, 0, 1e-6);
    EXPECT_NEAR(row.centroid_distance, 0, 1e-6);
    EXPECT_NEAR(row.score, 0, 1e-6);
    // The map outline is its samples, which cut the corners a little.
    EXPECT_GT(row.iou, 0.99);
    EXPECT_LE(row.iou, 1.0);
    EXPECT_LT(row.hausdorff_distance, 0.2);
}

TEST(same_frame_match, leaves_the_overlap_columns_unset_outside_same_frame_mode) {
    const std::vector<outline> maps = {{"a", rectangle(0, 0, 10, 6)}};
    const std::vector<outline> candidates = {{"a", rectangle(3, 1, 10, 6)}};
    const match_row row = match_outlines(maps, candidates, match_options())[0];
    ASSERT_EQ(row.map, 0u);
    EXPECT_TRUE(std::isnan(row.iou));
    EXPECT_TRUE(std::isnan(row.hausdorff_distance));
}

// A map footprint is in reach when its box comes within the radius of the
// candidate's; the default radius is the candidate's box diagonal.
TEST(same_frame_match, compares_a_candidate_only_with_map_shapes_in_reach) {
    const std::vector<outline> maps = {{"a", rectangle(0, 0, 10, 6)}};
    // 25 units right of the map footprint's right edge.
    const std::vector<outline> candidates = {{"c", rectangle(35, 0, 10, 6)}};
    const struct {
        double radius;
        bool matched;
    } cases[] = {{0, false}, {20, false}, {24.9, false}, {25.1, true}, {100, true}};
    for (const auto& c : cases) {
        match_options options = same_frame_options();
        options.search_radius = c.radius;
        const match_row row = match_outlines(maps, candidates, options)[0];
        EXPECT_EQ(row.map != NO_MATCH, c.matched) << c.radius;
        EXPECT_TRUE(std::isnan(row.second_score)) << c.radius;
    }
}

// The box test is only a first cut: a candidate in the notch of an L lies
// inside the L's box, yet out of reach of its outline.
TEST(same_frame_match, keeps_only_map_outlines_within_the_radius_of_the_candidates) {
    // An L of arms 4 wide, its notch [4, 20] x [4, 20].
    const std::vector<outline> maps = {
        {"l", {{0, 0}, {20, 0}, {20, 4}, {4, 4}, {4, 20}, {0, 20}}}};
    // A square in the notch, 8 from the inner edges of both arms.
    const std::vector<outline> candidates = {{"c", rectangle(12, 12, 4, 4)}};
    const struct {
        double radius;
        bool matched;
    } cases[] = {{1, false}, {7.9, false}, {8.1, true}, {30, true}};
    for (const auto& c : cases) {
        match_options options = same_frame_options();
        options.search_radius = c.radius;
        const match_row row = match_outlines(maps, candidates, options)[0];
        EXPECT_EQ(row.map != NO_MATCH, c.matched) << c.radius;
    }
}

// The alignment's rounds may take a fit past a bound; it is then refitted
// at the bound, so however tight the bounds a row lies within them.
TEST(same_frame_match, holds_every_fit_within_the_bounds) {
    const std::vector<outline> maps = {{"a", rectangle(0, 0, 10, 6)}};
    const struct {
        const char* name;
        double angle, scale;          // the candidate's, about the centre
        double min_scale, max_scale;  // the bounds
        double max_rotation;
    } cases[] = {{"larger_held_at_one", 0, 1.1, 1, 1, 0},
                 {"smaller_held_at_one", 0, 0.9, 1, 1, 0},
                 {"turned_held_at_zero", 0.1, 1, 1, 1, 0},
                 {"turned_held_at_a_small_rotation", -0.3, 1, 0.9, 1.1, 0.05},
                 {"larger_held_at_a_scale", 0, 1.3, 0.95, 0.97, 0.5}};
    for (const auto& c : cases) {
        const std::vector<outline> candidates = {{"c", turned(rectangle(0, 0, 10, 6), 5, 3, c.angle, c.scale)}};
        match_options options = same_frame_options();
        options.min_scale = c.min_scale;
        options.max_scale = c.max_scale;
        options.max_rotation = c.max_rotation;
        const match_row row = match_outlines(maps, candidates, options)[0];
        ASSERT_EQ(row.map, 0u) << c.name;
        EXPECT_GE(row.transform.scale, c.min_scale * (1 - 1e-12)) << c.name;
        EXPECT_LE(row.transform.scale, c.max_scale * (1 + 1e-12)) << c.name;
        EXPECT_LE(std::abs(row.transform.rotation), c.max_rotation + 1e-12) << c.name;
    }
}

// An L footprint of w by h at (x, y): no symmetry, so one fit is best.
std::vector<point2> l_shape(double x, double y, double w, double h) {
    return {{x, y}, {x + w, y}, {x + w, y + 0.4 * h}, {x + 0.4 * w, y + 0.4 * h}, {x + 0.4 * w, y + h}, {x, y + h}};
}

// Outside same-frame mode the fit comes from the shape alone; a bound it
// breaks drops that map shape.
TEST(bounded_match, drops_a_map_shape_whose_fit_breaks_a_bound) {
    // b is the candidate's own turn, but a little stouter than it.
    const std::vector<outline> maps = {{"a", l_shape(0, 0, 10, 6)},
                                       {"b", turned(l_shape(100, 0, 10, 6.6), 105, 3.3, 1.2, 1)}};
    const std::vector<outline> candidates = {{"c", turned(l_shape(0, 0, 10, 6), 5, 3, 1.2, 2)}};
    const struct {
        const char* name;
        double min_scale, max_scale, max_rotation;
        std::size_t want;
    } cases[] = {
        {"unbounded", 0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0},
        {"rotation_room", 0, std::numeric_limits<double>::infinity(), 1.3, 0},
        {"rotation_bounded", 0, std::numeric_limits<double>::infinity(), 0.3, 1},
        {"scale_bounded", 0.8, 1.25, std::numeric_limits<double>::infinity(), NO_MATCH},
    };
    for (const auto& c : cases) {
        match_options options;
        options.min_scale = c.min_scale;
        options.max_scale = c.max_scale;
        options.max_rotation = c.max_rotation;
        const match_row row = match_outlines(maps, candidates, options)[0];
        EXPECT_EQ(row.map, c.want) << c.name;
    }
}

// A same-frame match compares with the map outlines as read alone, so it
// describes them at no simplified level: its rows are those of a
// catalogue described at every level, for outlines of many vertices too.
TEST(same_frame_match, gives_the_rows_of_a_catalogue_described_at_every_level) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<outline> maps, candidates;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const double x = 5000 + 20 * c, y = 7000 + 20 * r;
            std::vector<point2> shape = catalog_shapes::random_blob(random, 9 + 10 * ((r + c) % 7));
            for (point2& p : shape) p = {x + 7 * p.x, y + 7 * p.y};
            maps.push_back({"m", shape});
            // Every other vertex, moved and stretched a little.
            std::vector<point2> survey;
            const double dx = 4 * (unit(random) - 0.5), dy = 4 * (unit(random) - 0.5), s = 0.9 + 0.2 * unit(random);
            for (std::size_t j = 0; j < shape.size(); j += 1 + (r + c) % 2)
                survey.push_back({x + s * (shape[j].x - x) + dx, y + s * (shape[j].y - y) + dy});
            candidates.push_back({"c", survey});
        }
    map_catalogue levels;
    for (const outline& m : maps) levels.add(m.points);
    std::vector<shape_descriptor> described;
    for (const outline& c : candidates) described.push_back(describe_outline(c.points, levels.harmonics()));
    for (assign_mode assign : {assign_mode::best, assign_mode::one_to_one}) {
        match_options options = same_frame_options();
        options.assign = assign;
        const std::vector<match_row> rows = match_outlines(maps, candidates, options);
        const std::vector<match_row> expected = match_described(levels, described, options);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r].map, expected[r].map) << r;
            EXPECT_EQ(rows[r].second_map, expected[r].second_map) << r;
            for (auto field : {&match_row::score, &match_row::second_score, &match_row::rms_distance,
                               &match_row::iou, &match_row::hausdorff_distance, &match_row::confidence})
                EXPECT_TRUE(same_bits(rows[r].*field, expected[r].*field)) << r;
        }
    }
}

}  // namespace
