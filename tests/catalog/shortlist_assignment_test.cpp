// The one-to-one match over shortlists: the most right answers expected,
// each entry's share of its shortlist's weight read from score ratios alone,
// against every possible assignment of small instances, and the cases that
// say why (a partial candidate never pushes a clean one off its answer).
#include "catalog/assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fdmatch::assign_shortlists;
using fdmatch::shortlist;
using fdmatch::shortlist_entry;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();  // "no entry", read as lists[c].size()

struct scored {
    std::size_t map;
    double score;
};

std::vector<shortlist> lists_of(const std::vector<std::vector<scored>>& scores) {
    std::vector<shortlist> lists;
    for (const std::vector<scored>& row : scores) {
        lists.emplace_back();
        for (const scored& s : row) {
            shortlist_entry e;
            e.map = s.map;
            e.score = s.score;
            lists.back().push_back(e);
        }
    }
    return lists;
}

// The chosen entries as map outlines, NONE for none.
std::vector<std::size_t> maps_given(const std::vector<shortlist>& lists, const std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> maps;
    for (std::size_t c = 0; c < lists.size(); ++c) maps.push_back(chosen[c] < lists[c].size() ? lists[c][chosen[c]].map : NONE);
    return maps;
}

struct shortlist_case {
    std::string name;
    std::size_t map_count;
    std::vector<std::vector<scored>> scores;
    double max_score;
    std::vector<std::size_t> expected;  // map outlines
};

const std::vector<shortlist_case> SHORTLIST_CASES = {
    {"no_candidates", 2, {}, INF, {}},
    {"an_empty_shortlist_is_unmatched", 2, {{}, {{1, 0.1}}}, INF, {NONE, 1}},
    // Raw scores would give map 0 to the second candidate: 0.01 + 0.6 is
    // more than 0.1 + 0.5.
    {"a_map_outline_that_stands_out_stays_with_its_candidate_against_a_partial_one", 2,
     {{{0, 0.01}, {1, 0.1}}, {{0, 0.5}, {1, 0.6}}}, INF, {0, 1}},
    // Matching every candidate would move the first off map 0 to map 2.
    {"a_candidate_is_left_unmatched_rather_than_push_another_off_its_answer", 3,
     {{{0, 0.01}, {2, 0.1}}, {{0, 0.3}, {1, 0.31}}, {{1, 0.02}}}, INF, {0, NONE, 1}},
    {"a_free_map_outline_is_taken_however_poor", 2, {{{0, 0.01}}, {{0, 0.01}, {1, 1.0}}}, INF, {0, 1}},
    {"no_map_outline_at_or_above_the_limit_is_given", 2, {{{0, 0.01}}, {{0, 0.01}, {1, 0.05}}}, 0.05, {0, NONE}},
    // Both may have only map 0; the second stands out more from its own
    // runner-up, which the limit does not hide.
    {"the_limit_leaves_the_weights_as_they_are", 2, {{{0, 0.02}, {1, 0.026}}, {{0, 0.02}, {1, 0.03}}}, 0.025,
     {NONE, 0}},
    {"scores_that_are_not_numbers_are_never_given", 2, {{{0, NOT_A_NUMBER}, {1, 0.2}}, {{0, INF}}}, INF, {1, NONE}},
    {"an_exact_copy_scoring_zero_is_given", 2, {{{0, 0.0}, {1, 0.1}}, {{0, 0.05}, {1, 0.06}}}, INF, {0, 1}},
};

class shortlist_cases : public ::testing::TestWithParam<shortlist_case> {};

TEST_P(shortlist_cases, assignment_gives_the_expected_map_outlines) {
    const shortlist_case& c = GetParam();
    const std::vector<shortlist> lists = lists_of(c.scores);
    const std::vector<std::size_t> chosen = assign_shortlists(lists, c.map_count, c.max_score);
    ASSERT_EQ(chosen.size(), lists.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) ASSERT_LE(chosen[k], lists[k].size());
    EXPECT_EQ(maps_given(lists, chosen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(assign_shortlists, shortlist_cases, ::testing::ValuesIn(SHORTLIST_CASES),
                         [](const ::testing::TestParamInfo<shortlist_case>& param_info) { return param_info.param.name; });

// The literal reading: entry j of a candidate's shortlist is right with
// chance (best / s_j)^4 over the sum of the same over its entries.
std::vector<std::vector<double>> shares_of(const std::vector<shortlist>& lists) {
    std::vector<std::vector<double>> shares;
    for (const shortlist& entries : lists) {
        double best = INF;
        for (const shortlist_entry& e : entries) best = std::min(best, e.score);
        double sum = 0.0;
        for (const shortlist_entry& e : entries) sum += std::pow(best / e.score, 4.0);
        shares.emplace_back();
        for (const shortlist_entry& e : entries) shares.back().push_back(std::pow(best / e.score, 4.0) / sum);
    }
    return shares;
}

// The largest total share of any one-to-one choice, by trying them all.
void most_expected(const std::vector<shortlist>& lists, const std::vector<std::vector<double>>& shares,
                   double max_score, std::size_t candidate, std::vector<bool>& taken, double so_far,
                   double& best) {
    if (candidate == lists.size()) {
        best = std::max(best, so_far);
        return;
    }
    most_expected(lists, shares, max_score, candidate + 1, taken, so_far, best);
    for (std::size_t j = 0; j < lists[candidate].size(); ++j) {
        const shortlist_entry& e = lists[candidate][j];
        if (taken[e.map] || !(e.score < max_score)) continue;
        taken[e.map] = true;
        most_expected(lists, shares, max_score, candidate + 1, taken, so_far + shares[candidate][j], best);
        taken[e.map] = false;
    }
}

TEST(assign_shortlists, expects_as_many_right_as_every_assignment_tried) {
    std::mt19937_64 random(20261226);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::size_t candidates = std::uniform_int_distribution<std::size_t>(0, 6)(random);
        const std::size_t maps = std::uniform_int_distribution<std::size_t>(1, 6)(random);
        std::vector<shortlist> lists(candidates);
        for (shortlist& entries : lists) {
            const std::size_t length = std::uniform_int_distribution<std::size_t>(0, maps)(random);
            std::vector<std::size_t> order(maps);
            for (std::size_t m = 0; m < maps; ++m) order[m] = m;
            std::shuffle(order.begin(), order.end(), random);
            for (std::size_t j = 0; j < length; ++j) {
                shortlist_entry e;
                e.map = order[j];
                e.score = std::exp(std::uniform_real_distribution<double>(-7.0, 0.0)(random));
                entries.push_back(e);
            }
        }
        const double max_score = trial % 3 == 0 ? std::exp(-3.0) : INF;
        const std::vector<std::size_t> chosen = assign_shortlists(lists, maps, max_score);
        const std::vector<std::vector<double>> shares = shares_of(lists);
        std::vector<bool> taken(maps, false);
        double got = 0.0;
        for (std::size_t c = 0; c < candidates; ++c) {
            if (chosen[c] == lists[c].size()) continue;
            const shortlist_entry& e = lists[c][chosen[c]];
            ASSERT_FALSE(taken[e.map]) << "trial " << trial << ": map " << e.map << " given twice";
            ASSERT_LT(e.score, max_score) << "trial " << trial;
            taken[e.map] = true;
            got += shares[c][chosen[c]];
        }
        std::vector<bool> none(maps, false);
        double best = 0.0;
        most_expected(lists, shares, max_score, 0, none, 0.0, best);
        ASSERT_NEAR(got, best, 1e-9) << "trial " << trial;
    }
}

// Every score of one candidate times a power of two: the same ratios, so
// the same answers, however the candidates' scales differ.
TEST(assign_shortlists, scores_count_only_through_their_ratios_within_a_shortlist) {
    std::mt19937_64 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t maps = 5;
        std::vector<shortlist> lists(6);
        for (shortlist& entries : lists)
            for (std::size_t m = 0; m < maps; ++m)
                if (random() % 2) {
                    shortlist_entry e;
                    e.map = m;
                    e.score = std::exp(std::uniform_real_distribution<double>(-6.0, 0.0)(random));
                    entries.push_back(e);
                }
        const std::vector<std::size_t> before = assign_shortlists(lists, maps, INF);
        for (shortlist& entries : lists) {
            const double scale = std::ldexp(1.0, std::uniform_int_distribution<int>(-12, 12)(random));
            for (shortlist_entry& e : entries) e.score *= scale;
        }
        ASSERT_EQ(assign_shortlists(lists, maps, INF), before) << "trial " << trial;
    }
}

TEST(assign_shortlists, refuses_a_limit_that_is_not_a_number_and_a_map_out_of_range) {
    const std::vector<shortlist> lists = lists_of({{{0, 0.1}}});
    EXPECT_THROW(assign_shortlists(lists, 1, NOT_A_NUMBER), std::invalid_argument);
    EXPECT_THROW(assign_shortlists(lists, 0, INF), std::invalid_argument);
    EXPECT_THROW(assign_shortlists(lists_of({{{3, 10.0}}}), 2, 1.0), std::invalid_argument);
}

}  // namespace
