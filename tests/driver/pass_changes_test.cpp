// A pass over lists put back as read scores every pair as a pass over lists
// freshly read, for polygons shorter and longer than their 256 samples.
#include "driver/pass_changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/workspace.h"

using namespace fdmatch;

namespace {

// Wavy closed outlines of the given point counts, as a reader would leave
// them in a zeroed list.
void fill(polylist_type& list, std::initializer_list<int> point_counts, double scale) {
    list.num_poly = 0;
    for (const int n : point_counts) {
        // Slots beyond the n points are not written, so the list has to be zeroed beforehand to
        // look as it does after reading.
        poly_type& p = list.list[list.num_poly++];
        p.num_points = n;
        for (int i = 0; i < n; ++i) {
            // The remainder brings the last point back to angle 0, so it equals the first bit for
            // bit and the outline is closed. n must be at least 2, or the remainder would be by
            // zero.
            const double t = 6.283185307179586 * (i % (n - 1)) / (n - 1);
            // The radius stays within a quarter of scale, and adding n turns the wave so that
            // outlines of different counts differ in shape.
            const double r = scale * (1 + 0.25 * std::sin(3 * t + n));
            p.points[i] = pt_type{r * std::cos(t), r * std::sin(t), 1.0, 0.0};
        }
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(pass_changes, lists_put_back_after_a_pass_give_the_pass_of_lists_as_read) {
    const auto ws = std::make_unique<workspace>();
    const classic_pair_fit fit;
    const auto maps = new_polylist();
    const auto cands = new_polylist();
    fill(*maps, {1001, 12, 300}, 10);
    fill(*cands, {257, 2000}, 3);

    // Both records are taken before the pass, which changes the lists it is given.
    const pass_changes maps_as_read(*maps);
    const pass_changes cands_as_read(*cands);
    // The result is dropped; this pass is run only for what it does to the two lists.
    match_pass(*cands, *maps, fit, *ws, nullptr);
    maps_as_read.restore(*maps);
    cands_as_read.restore(*cands);
    // The roles are swapped against the first pass: maps is now the first argument, so its three
    // polygons are counted as candidates and the two of cands as maps.
    const auto again = std::make_unique<pass_result>(match_pass(*maps, *cands, fit, *ws, nullptr));

    const auto fresh_maps = new_polylist();
    const auto fresh_cands = new_polylist();
    fill(*fresh_maps, {1001, 12, 300}, 10);
    fill(*fresh_cands, {257, 2000}, 3);
    // The workspace is the one already used, so the comparison differs in the lists alone.
    const auto fresh =
        std::make_unique<pass_result>(match_pass(*fresh_maps, *fresh_cands, fit, *ws, nullptr));

    ASSERT_EQ(again->cand_count, 3);
    ASSERT_EQ(again->map_count, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_TRUE(same_bits(again->pairs[i][j].score, fresh->pairs[i][j].score))
                << "pair " << i << ", " << j << ": " << again->pairs[i][j].score << " against "
                << fresh->pairs[i][j].score;
    EXPECT_EQ(again->best_cand, fresh->best_cand);
    EXPECT_EQ(again->best_map, fresh->best_map);
}

TEST(pass_changes, every_point_and_count_comes_back_and_the_harmonics_are_cleared) {
    const auto ws = std::make_unique<workspace>();
    const auto maps = new_polylist();
    const auto cands = new_polylist();
    fill(*maps, {700, 5}, 4);
    fill(*cands, {256}, 1);
    // A second list filled alike and never put through a pass serves as the reference.
    const auto read = new_polylist();
    fill(*read, {700, 5}, 4);

    const pass_changes as_read(*maps);
    match_pass(*cands, *maps, classic_pair_fit(), *ws, nullptr);
    as_read.restore(*maps);

    ASSERT_EQ(maps->num_poly, 2);
    for (int k = 0; k < 2; ++k) {
        const poly_type& p = maps->list[k];
        // Polygons of 700 and 5 points lie on either side of the 256 samples, so the count has to
        // come back in both directions. It also bounds the loop below.
        ASSERT_EQ(p.num_points, read->list[k].num_points);
        for (int i = 0; i < p.num_points; ++i) {
            EXPECT_TRUE(same_bits(p.points[i].x, read->list[k].points[i].x)) << k << ", point " << i;
            EXPECT_TRUE(same_bits(p.points[i].y, read->list[k].points[i].y)) << k << ", point " << i;
        }
        // The harmonics belong to the resampled outline, so none may remain once the original
        // points are back.
        EXPECT_EQ(p.harmonic_count, 0);
        EXPECT_EQ(p.harmonic.a0, 0.0);
        EXPECT_EQ(p.harmonic.d[0], 0.0);
    }
}

}  // namespace
