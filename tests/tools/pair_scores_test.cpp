// Both passes over two lists: the robust fit alike at every scale, the
// classic fit on the literal coordinates.
#include "tools/pair_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "matching/pair_fit.h"
#include "matching/workspace.h"

using namespace fdmatch;

namespace {

// An L-shaped outline of size `side` turned by `turn` radians about the
// origin, then shifted to (shift, shift).
void l_shape(poly_type& polygon, double side, double turn, double shift) {
    const double corners[7][2] = {{0, 0}, {1, 0}, {1, 0.4}, {0.4, 0.4}, {0.4, 1}, {0, 1}, {0, 0}};
    polygon.num_points = 7;
    for (int k = 0; k < 7; ++k) {
        const double x = corners[k][0], y = corners[k][1];
        polygon.points[k] = pt_type{shift + side * (std::cos(turn) * x - std::sin(turn) * y),
                                    shift + side * (std::sin(turn) * x + std::cos(turn) * y), 1.0, 0.0};
    }
}

TEST(pair_scores, robust_fit_scores_an_outline_against_itself_alike_at_every_scale) {
    const double sides[] = {1, 1e-300, 1e-170, 1e160, 1e300};
    const auto list = new_polylist();
    const auto scores = std::make_unique<file_scores>();
    list->num_poly = 1;
    for (const double side : sides) {
        l_shape(list->list[0], side, 0.3, 2 * side);
        score_lists(*list, *list, fit_kind::robust, 32, *scores);
        for (const pass_scores& pass : scores->passes) {
            const pair_score& s = pass.pairs[0][0];
            EXPECT_TRUE(std::isfinite(s.score)) << side;
            EXPECT_LT(s.score, 1e-20) << side;
            EXPECT_NEAR(s.scale, 1, 1e-12) << side;
            EXPECT_NEAR(s.rotation, 0, 1e-9) << side;
            EXPECT_EQ(pass.best_cand, 0) << side;
            // The means in the original coordinates.
            EXPECT_NEAR(pass.map_mean[0][0] / side, list->list[0].points[0].x / side + 0.3, 0.3) << side;
        }
    }
}

TEST(pair_scores, robust_fit_reports_the_scale_between_the_outlines_as_read) {
    const auto maps = new_polylist();
    const auto candidates = new_polylist();
    const auto scores = std::make_unique<file_scores>();
    maps->num_poly = candidates->num_poly = 1;
    const double pairs[][2] = {{1, 1e160}, {1e-300, 1e-170}, {1e300, 1}, {3, 0.5}};
    for (const auto& p : pairs) {
        l_shape(maps->list[0], p[0], 0, 0);
        l_shape(candidates->list[0], p[1], 1.0, 7 * p[1]);
        score_lists(*maps, *candidates, fit_kind::robust, 32, *scores);
        const pair_score& first = scores->passes[0].pairs[0][0];
        EXPECT_NEAR(first.scale / (p[0] / p[1]), 1, 1e-12) << p[0] << " / " << p[1];
        EXPECT_NEAR(first.rotation, -1.0, 1e-9) << p[0] << " / " << p[1];
        EXPECT_LT(first.score, 1e-20) << p[0] << " / " << p[1];
        EXPECT_NEAR(scores->passes[1].pairs[0][0].scale / (p[1] / p[0]), 1, 1e-12) << p[0] << " / " << p[1];
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(pair_scores, classic_fit_runs_on_the_coordinates_as_read) {
    const auto maps = new_polylist();
    const auto candidates = new_polylist();
    maps->num_poly = candidates->num_poly = 1;
    l_shape(maps->list[0], 1e160, 0, 3e160);
    l_shape(candidates->list[0], 2e160, 0.5, -1e160);
    const auto scores = std::make_unique<file_scores>();
    score_lists(*maps, *candidates, fit_kind::classic, 128, *scores);

    // The pass of fdmatch itself over the same lists.
    const auto ws = std::make_unique<workspace>();
    const auto map_copy = new_polylist();
    const auto candidate_copy = new_polylist();
    copy_polygons(*maps, *map_copy);
    copy_polygons(*candidates, *candidate_copy);
    const auto direct = std::make_unique<pass_result>(match_pass(*candidate_copy, *map_copy, classic_pair_fit(), *ws, nullptr));
    const pair_score& got = scores->passes[0].pairs[0][0];
    const pair_score& want = direct->pairs[0][0];
    EXPECT_TRUE(same_bits(got.scale, want.scale));
    EXPECT_TRUE(same_bits(got.rotation, want.rotation));
    EXPECT_TRUE(same_bits(got.phase_shift, want.phase_shift));
    EXPECT_TRUE(same_bits(got.score, want.score));
    // The lists handed in stay as read.
    EXPECT_EQ(maps->list[0].num_points, 7);
    EXPECT_EQ(maps->list[0].points[0].x, 3e160);
}

// Two maps (the L shape and a square) and the L shape traced backwards:
// with either orientation the backward trace is fitted too, kept where it
// fits better, and the best pair is chosen again over what was kept.
TEST(pair_scores, either_orientation_keeps_the_better_direction_and_says_which) {
    const auto maps = new_polylist();
    const auto candidates = new_polylist();
    maps->num_poly = 2;
    candidates->num_poly = 1;
    l_shape(maps->list[0], 1, 0, 0);
    poly_type& square = maps->list[1];
    square.num_points = 5;
    const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int k = 0; k < 5; ++k) square.points[k] = pt_type{corners[k][0], corners[k][1], 1.0, 0.0};
    l_shape(candidates->list[0], 2, 0.4, 5);
    poly_type& backwards = candidates->list[0];
    std::reverse(backwards.points, backwards.points + backwards.num_points);

    const auto same = std::make_unique<file_scores>();
    const auto any = std::make_unique<file_scores>();
    score_lists(*maps, *candidates, fit_kind::robust, 32, *same, orientation_choice::same);
    score_lists(*maps, *candidates, fit_kind::robust, 32, *any, orientation_choice::any);
    for (int p = 0; p < 2; ++p) {
        const pass_scores& a = any->passes[p];
        const pass_scores& s = same->passes[p];
        for (int i = 0; i < a.cand_count; ++i) {
            for (int j = 0; j < a.map_count; ++j) {
                EXPECT_FALSE(same->reversed[p][i][j]);
                EXPECT_LE(a.pairs[i][j].score, s.pairs[i][j].score) << p << " " << i << " " << j;
                if (!any->reversed[p][i][j]) {
                    EXPECT_TRUE(same_bits(a.pairs[i][j].score, s.pairs[i][j].score));
                }
            }
        }
    }
    // Pass 1: the L shape is its map copy only traced backwards.
    EXPECT_TRUE(any->reversed[0][0][0]);
    EXPECT_LT(any->passes[0].pairs[0][0].score, 1e-20);
    EXPECT_GT(same->passes[0].pairs[0][0].score, 1e-3);
    EXPECT_NEAR(any->passes[0].pairs[0][0].scale, 0.5, 1e-12);
    EXPECT_EQ(any->passes[0].best_cand, 0);
    EXPECT_EQ(any->passes[0].best_map, 0);
    EXPECT_TRUE(same_bits(any->passes[0].best_score, any->passes[0].pairs[0][0].score));
    // Pass 2: the map's L shape against the backward candidate.
    EXPECT_TRUE(any->reversed[1][0][0]);
    EXPECT_EQ(any->passes[1].best_cand, 0);
    EXPECT_EQ(any->passes[1].best_map, 0);
}

}  // namespace
