// Outlines in, rows out, through the public header alone: owned outlines,
// borrowed x, y arrays and a catalogue built once give the same rows, bit
// for bit, at every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "api/api_shapes.h"
#include "api/rows_equal.h"
#include "fdmatch/fdmatch.h"

namespace {

// One set of match options under which the different ways of passing the outlines must agree.
struct run_case {
    const char* name;
    fdmatch::assign_mode assign;
    std::size_t shortlist;
    bool allow_mirror;
};

// Between them the runs cover both assign modes, a match with and without a shortlist, and
// mirrored outlines allowed and not.
const run_case runs[] = {
    {"best_of_the_shortlist", fdmatch::assign_mode::best, 8, false},
    {"one_to_one_of_the_shortlist", fdmatch::assign_mode::one_to_one, 8, false},
    {"best_fourier_fit_mirrors_allowed", fdmatch::assign_mode::best, 0, true},
};

class public_match : public ::testing::TestWithParam<run_case> {};

TEST_P(public_match, owned_outlines_borrowed_arrays_and_a_built_catalogue_give_the_same_rows) {
    const api_shapes::shape_set s = api_shapes::shapes();
    // The views point into the arrays held beside them and are used until the end of the test, so
    // both sets are kept as locals.
    const api_shapes::xy_arrays maps = api_shapes::arrays_of(s.maps);
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    fdmatch::match_options options;
    options.assign = GetParam().assign;
    options.shortlist = GetParam().shortlist;
    options.allow_mirror = GetParam().allow_mirror;
    // The rows of one thread and owned outlines are the reference that the other ways and thread
    // counts are held to.
    options.threads = 1;
    const std::vector<fdmatch::match_row> expected =
        fdmatch::match_outlines(s.maps, s.candidates, options);
    ASSERT_EQ(expected.size(), s.candidates.size());
    // Ties the reference to a known answer. Comparing the ways with each other would not notice if
    // they all went wrong alike.
    EXPECT_EQ(expected[2].map, 14u);  // (7 * 2) % 40

    // 24 candidates do not divide evenly among 7 threads, so that run also covers an uneven share
    // of the work.
    for (unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        options.threads = threads;
        rows_equal::expect_same_rows(expected, fdmatch::match_outlines(s.maps, s.candidates, options));
        rows_equal::expect_same_rows(
            expected, fdmatch::match_outlines(maps.views, candidates.views, options));
        // The harmonic count is fixed when the catalogue is built, so it is taken from the same
        // options as the direct matches; another count could give other rows.
        const fdmatch::catalogue catalogue =
            fdmatch::catalogue::build(maps.views, options.harmonics, threads);
        EXPECT_EQ(catalogue.size(), s.maps.size());
        rows_equal::expect_same_rows(expected,
                                     fdmatch::match_catalogue(catalogue, candidates.views, options));
    }
}

INSTANTIATE_TEST_SUITE_P(modes, public_match, ::testing::ValuesIn(runs),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(public_match, best_match_gives_both_copies_of_a_map_outline_and_one_to_one_gives_it_once) {
    const api_shapes::shape_set s = api_shapes::shapes();
    // The assign mode is left at its default for the first match, which the checks on best[0] and
    // best[1] expect to be the best match.
    fdmatch::match_options options;
    const std::vector<fdmatch::match_row> best = fdmatch::match_outlines(s.maps, s.candidates, options);
    options.assign = fdmatch::assign_mode::one_to_one;
    const std::vector<fdmatch::match_row> one = fdmatch::match_outlines(s.maps, s.candidates, options);
    EXPECT_EQ(best[0].map, 0u);
    EXPECT_EQ(best[1].map, 0u);
    // Candidates 0 and 1 both come from map 0. The check does not say which of them gets it, and
    // it also holds if one of them is left without a map.
    EXPECT_NE(one[0].map, one[1].map);
}

TEST(public_match, outlines_that_cannot_be_matched_get_rows_without_a_map) {
    const api_shapes::shape_set s = api_shapes::shapes(10, 3);
    const double two_points[] = {0, 0, 1, 1};
    // Three points, the last with an x that is not a number. The count given with each view is of
    // points, so it is half the length of its array.
    const double not_finite[] = {0, 0, 1, 0, std::numeric_limits<double>::quiet_NaN(), 1};
    const double one_point_repeated[] = {4, 4, 4, 4, 4, 4};
    const std::vector<fdmatch::outline_view> candidates = {
        {"empty", nullptr, 0},
        {"two points", two_points, 2},
        {"not finite", not_finite, 3},
        {"one point repeated", one_point_repeated, 3},
    };
    // The arrays behind the map views are a temporary that lives until the end of this whole
    // statement, which is long enough for the call because the returned rows do not need them.
    const std::vector<fdmatch::match_row> rows = fdmatch::match_outlines(
        api_shapes::arrays_of(s.maps).views, candidates, fdmatch::match_options{});
    ASSERT_EQ(rows.size(), candidates.size());
    for (std::size_t c = 0; c < rows.size(); ++c) {
        // A candidate that cannot be matched still takes its place in the result, so row c goes on
        // belonging to candidate c.
        EXPECT_EQ(rows[c].candidate, c);
        EXPECT_EQ(rows[c].map, fdmatch::NO_MATCH) << candidates[c].id;
        // A NaN is unequal to everything, itself included, so it has to be tested with isnan and
        // not by comparison.
        EXPECT_TRUE(std::isnan(rows[c].score));
    }
}

// The confidence of each answer, and the least one a caller sets: rows at
// or above it are the rows without it, rows below it are unmatched (in a
// one-to-one match after the assignment, so no other candidate takes their
// map outline).
TEST(public_match, a_least_confidence_leaves_exactly_the_answers_below_it_unmatched) {
    api_shapes::shape_set s = api_shapes::shapes();
    // A candidate from no map outline at all.
    std::mt19937 random(7);
    // With the stranger there are 25 candidates. The generator has a fixed seed, so its outline is
    // the same in every run.
    s.candidates.push_back({"stranger", catalog_shapes::random_blob(random, 40)});
    for (fdmatch::assign_mode assign : {fdmatch::assign_mode::best, fdmatch::assign_mode::one_to_one}) {
        SCOPED_TRACE(assign == fdmatch::assign_mode::best ? "best" : "one-to-one");
        // Made anew for each mode, so that the least confidence set further down does not carry
        // over into the other mode's unlimited match.
        fdmatch::match_options options;
        options.assign = assign;
        const std::vector<fdmatch::match_row> all = fdmatch::match_outlines(s.maps, s.candidates, options);
        std::vector<double> confidences;
        for (const fdmatch::match_row& row : all) {
            // One-to-one, the second copy of a map outline may find no
            // other map outline free that it would not take from another.
            if (assign == fdmatch::assign_mode::one_to_one && row.map == fdmatch::NO_MATCH) continue;
            // In the best mode every candidate must have a map, the stranger too; it is the
            // confidence that is meant to tell it apart.
            ASSERT_NE(row.map, fdmatch::NO_MATCH) << row.candidate;
            ASSERT_GE(row.confidence, 0.0);
            ASSERT_LE(row.confidence, 1.0);
            confidences.push_back(row.confidence);
        }
        std::sort(confidences.begin(), confidences.end());
        // The limit is the upper median of the confidences actually given: of 25 it takes index
        // 12, the thirteenth smallest. As some row has exactly this confidence, the test also
        // covers the boundary, where a row equal to the limit is kept.
        options.min_confidence = confidences[confidences.size() / 2];
        const std::vector<fdmatch::match_row> kept = fdmatch::match_outlines(s.maps, s.candidates, options);
        ASSERT_EQ(kept.size(), all.size());
        // Allows at most one candidate to have been left without a map, so that skipping rows
        // above cannot hollow out the test.
        ASSERT_GE(confidences.size(), all.size() - 1);
        for (std::size_t c = 0; c < all.size(); ++c) {
            if (all[c].map != fdmatch::NO_MATCH && all[c].confidence >= options.min_confidence) {
                rows_equal::expect_same_rows({all[c]}, {kept[c]});
            } else {
                // Covers two kinds of row: those whose confidence fell below the limit, and those
                // that had no map even without one and must not gain one.
                EXPECT_EQ(kept[c].map, fdmatch::NO_MATCH) << c;
                EXPECT_TRUE(std::isnan(kept[c].confidence)) << c;
            }
        }
    }
}

TEST(public_match, a_harmonic_count_below_one_is_refused) {
    // The outlines themselves are good, so the harmonic count is the only reason to refuse. It is
    // refused both when a catalogue is built directly and when a match is given it in its options.
    const api_shapes::shape_set s = api_shapes::shapes(3, 3);
    for (int harmonics : {0, -3}) {
        EXPECT_THROW(fdmatch::catalogue::build(s.maps, harmonics), std::invalid_argument);
        fdmatch::match_options options;
        options.harmonics = harmonics;
        EXPECT_THROW(fdmatch::match_outlines(s.maps, s.candidates, options), std::invalid_argument);
    }
}

}  // namespace
