// The one-to-one assignment against every possible assignment of small
// instances, and the rules for ties, prices and edges never worth taking.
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

using fdmatch::assign_one_to_one;
using fdmatch::assignment_edge;
using fdmatch::NO_MATCH;

// Builds edge lists, passes them to assign_one_to_one and judges the answers in three ways.
// Hand-written tables pin exact answers, ties included, and inputs that must throw. Small random
// instances are priced twice: usable_costs turns the edges into a cost matrix, total_of checks and
// sums the answer over it, and cheapest_total finds the least total by recursion, and the two must
// agree. Instances too large for the recursion are checked for validity and for an unchanged
// answer once their edges are shuffled. The generators have fixed seeds, so a failing trial can be
// repeated.
constexpr double INF = std::numeric_limits<double>::infinity();
// Plays two parts: a bad cost in the input edges, and the mark for "no usable edge" in the matrix
// of usable_costs. It equals nothing, itself included, so it has to be found with std::isnan.
constexpr double NAN_COST = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t NONE = NO_MATCH;

// What an answer costs: candidates left unmatched, and the edges taken.
struct total {
    // Kept apart from the cost because the price may be infinite: zero unmatched candidates times
    // infinity would be NaN, and comparisons with NaN are false.
    std::size_t unmatched = 0;
    double cost = 0.0;
};

// With a finite price everything is one sum; with an infinite one a matching
// of more candidates is better whatever its edges cost.
bool cheaper(const total& a, const total& b, double unmatched_cost) {
    // One candidate left over at cost 0 loses here to none left over at cost 100. A price of minus
    // infinity comes this way too, but usable_costs then keeps no edge, so there is a single
    // assignment and nothing to compare.
    if (std::isinf(unmatched_cost))
        return a.unmatched < b.unmatched || (a.unmatched == b.unmatched && a.cost < b.cost);
    // At a price of 50, one unmatched candidate and a cost of 0 make 50, which beats two matches
    // costing 100. The comparison is strict, so equal totals are not cheaper.
    return a.cost + static_cast<double>(a.unmatched) * unmatched_cost <
           b.cost + static_cast<double>(b.unmatched) * unmatched_cost;
}

// cost[i][j]: the cheapest edge from candidate i to map j worth taking, or NaN.
std::vector<std::vector<double>> usable_costs(std::size_t candidate_count, std::size_t map_count,
                                              const std::vector<assignment_edge>& edges,
                                              double unmatched_cost) {
    // A cell stays NaN until a usable edge fills it, so a missing edge and an edge not worth
    // taking look the same to the callers.
    std::vector<std::vector<double>> cost(candidate_count, std::vector<double>(map_count, NAN_COST));
    for (const assignment_edge& e : edges) {
        // Both tests are needed: minus infinity is below a finite price and only the first one
        // stops it. A cost equal to the price is dropped as well, so 2.0 at a price of 2.0 leaves
        // no edge.
        if (!std::isfinite(e.cost) || !(e.cost < unmatched_cost)) continue;
        double& c = cost[e.candidate][e.map];
        // The NaN test comes first because no cost compares less than NaN, and without it the
        // first edge would not be stored. Duplicates of 5.0 and then 1.0 leave 1.0.
        if (std::isnan(c) || e.cost < c) c = e.cost;
    }
    return cost;
}

// The total of an answer, after checking that it is an assignment at all:
// each map at most once, and only over edges worth taking.
total total_of(const std::vector<std::size_t>& answer, const std::vector<std::vector<double>>& cost,
               std::size_t map_count) {
    total t;
    std::vector<bool> taken(map_count, false);
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (answer[i] == NONE) {
            ++t.unmatched;
            continue;
        }
        EXPECT_LT(answer[i], map_count) << "candidate " << i;
        // EXPECT_LT records a failure but goes on, so a bad index has to be skipped before it is
        // used on taken and cost.
        if (answer[i] >= map_count) continue;
        EXPECT_FALSE(taken[answer[i]]) << "map " << answer[i] << " given twice";
        taken[answer[i]] = true;
        EXPECT_FALSE(std::isnan(cost[i][answer[i]])) << "candidate " << i << " took an edge not worth taking";
        // An edge that was not usable adds NaN, so the total turns NaN too and the later
        // comparison of totals fails as well.
        t.cost += cost[i][answer[i]];
    }
    return t;
}

// The literal twin: tries every assignment.
void try_every_assignment(const std::vector<std::vector<double>>& cost, double unmatched_cost,
                          std::size_t candidate, std::vector<bool>& taken, total so_far, total& best) {
    // Each candidate has been decided. Only a strictly cheaper total replaces the best, so among
    // equals the first one reached stays.
    if (candidate == cost.size()) {
        if (cheaper(so_far, best, unmatched_cost)) best = so_far;
        return;
    }
    // The first branch leaves this candidate unmatched; the loop below then tries each free map it
    // has a usable edge to.
    total left = so_far;
    ++left.unmatched;
    try_every_assignment(cost, unmatched_cost, candidate + 1, taken, left, best);
    for (std::size_t j = 0; j < taken.size(); ++j) {
        if (taken[j] || std::isnan(cost[candidate][j])) continue;
        // taken is shared by the whole recursion, so the mark must be cleared again after the
        // call, or the sibling branches would find the map gone. The running total is passed by
        // value and needs no undoing.
        taken[j] = true;
        total with = so_far;
        with.cost += cost[candidate][j];
        try_every_assignment(cost, unmatched_cost, candidate + 1, taken, with, best);
        taken[j] = false;
    }
}

// With no candidates the recursion ends at once and the result is zero unmatched at cost zero.
total cheapest_total(const std::vector<std::vector<double>>& cost, std::size_t map_count,
                     double unmatched_cost) {
    // Leaving everyone unmatched is one of the assignments tried.
    total best{cost.size(), 0.0};
    std::vector<bool> taken(map_count, false);
    try_every_assignment(cost, unmatched_cost, 0, taken, total{}, best);
    return best;
}

// expected holds a map index for each candidate in turn, or NONE.
struct assignment_case {
    std::string name;
    std::size_t candidate_count, map_count;
    std::vector<assignment_edge> edges;
    double unmatched_cost;
    std::vector<std::size_t> expected;
};

// Two traces show how the price decides. With edges 0-0 at 0, 0-1 at 100 and 1-0 at 0, an infinite
// price wants both matched, giving {1, 0}; at 50, matching both costs 100 but leaving candidate 1
// out costs 0 + 50, giving {0, NONE}. In the last tie, moving candidate 0 costs 2 + 1 and leaving
// candidate 1 out costs 0 + 3, so the earlier choice stands.
const std::vector<assignment_case> ASSIGNMENT_CASES = {
    {"no_candidates", 0, 3, {}, 1.0, {}},
    {"candidates_without_edges_stay_unmatched", 3, 5, {{1, 4, 0.5}}, 1.0, {NONE, 4, NONE}},
    {"a_cost_equal_to_the_unmatched_price_is_not_taken", 2, 2, {{0, 0, 2.0}, {1, 1, 1.5}}, 2.0, {NONE, 1}},
    {"nan_and_infinite_costs_are_never_taken", 3, 3,
     {{0, 0, NAN_COST}, {1, 1, INF}, {2, 2, -INF}}, INF, {NONE, NONE, NONE}},
    {"the_cheaper_of_duplicate_edges_counts", 2, 1, {{0, 0, 5.0}, {1, 0, 3.0}, {0, 0, 1.0}}, 10.0, {0, NONE}},
    {"an_infinite_price_matches_as_many_as_possible", 2, 2,
     {{0, 0, 0.0}, {0, 1, 100.0}, {1, 0, 0.0}}, INF, {1, 0}},
    {"a_finite_price_gives_up_a_match_that_costs_more", 2, 2,
     {{0, 0, 0.0}, {0, 1, 100.0}, {1, 0, 0.0}}, 50.0, {0, NONE}},
    {"an_infinite_price_still_takes_the_cheapest_maximum_matching", 2, 3,
     {{0, 0, 1.0}, {0, 1, 4.0}, {1, 0, 2.0}, {1, 2, 2.5}}, INF, {0, 2}},
    {"more_candidates_than_maps_the_cheapest_wins", 3, 1, {{0, 0, 3.0}, {1, 0, 1.0}, {2, 0, 2.0}}, 10.0,
     {NONE, 0, NONE}},
    {"more_maps_than_candidates", 1, 4, {{0, 3, 0.25}, {0, 1, 0.5}}, 1.0, {3}},
    {"negative_costs_count_as_gains", 2, 2, {{0, 0, -3.0}, {0, 1, -1.0}, {1, 0, -2.5}}, 0.0, {1, 0}},
    {"a_negative_infinite_price_leaves_everyone_unmatched", 1, 1, {{0, 0, -5.0}}, -INF, {NONE}},
    // Ties.
    {"an_earlier_candidate_keeps_a_map_two_want_equally", 2, 1, {{0, 0, 1.0}, {1, 0, 1.0}}, 5.0, {0, NONE}},
    {"equal_options_go_to_the_lower_map_index", 1, 3, {{0, 2, 1.0}, {0, 1, 1.0}}, 5.0, {1}},
    {"a_later_candidate_moves_an_earlier_one_when_strictly_cheaper", 2, 2,
     {{0, 0, 1.0}, {0, 1, 2.0}, {1, 0, 1.0}}, 10.0, {1, 0}},
    {"a_later_candidate_stays_unmatched_rather_than_move_others_at_equal_cost", 2, 2,
     {{0, 0, 0.0}, {0, 1, 2.0}, {1, 0, 1.0}}, 3.0, {0, NONE}},
};

class assignment_cases : public ::testing::TestWithParam<assignment_case> {};

TEST_P(assignment_cases, assignment_is_the_expected_one) {
    const assignment_case& c = GetParam();
    EXPECT_EQ(assign_one_to_one(c.candidate_count, c.map_count, c.edges, c.unmatched_cost), c.expected);
}

// The case name becomes part of the test name, so names must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(assign_one_to_one, assignment_cases, ::testing::ValuesIn(ASSIGNMENT_CASES),
                         [](const ::testing::TestParamInfo<assignment_case>& param_info) { return param_info.param.name; });

// Small random instances, small integer costs so that ties abound, with
// duplicates, non-finite costs and every kind of price.
struct random_instance {
    std::size_t candidate_count = 0, map_count = 0;
    std::vector<assignment_edge> edges;
    double unmatched_cost = 0.0;
};

// The draws come from the caller's generator one after another, so adding or moving one changes
// the rest of this instance and those after it.
random_instance make_instance(std::mt19937_64& random) {
    random_instance r;
    // Six by six keeps the recursion small: such an instance has at most 13327 assignments. Zero
    // is drawn too, which covers empty sides.
    r.candidate_count = std::uniform_int_distribution<std::size_t>(0, 6)(random);
    r.map_count = std::uniform_int_distribution<std::size_t>(0, 6)(random);
    const double density = std::uniform_real_distribution<double>(0.1, 0.9)(random);
    const bool integer_costs = random() % 3 != 0;
    std::uniform_int_distribution<int> kind(0, 19);
    for (std::size_t i = 0; i < r.candidate_count; ++i)
        for (std::size_t j = 0; j < r.map_count; ++j) {
            if (std::uniform_real_distribution<double>(0.0, 1.0)(random) > density) continue;
            // Three of the twenty values, so about 15 percent of the pairs get a second edge with
            // a cost of its own.
            const int copies = kind(random) < 3 ? 2 : 1;
            for (int n = 0; n < copies; ++n) {
                const int k = kind(random);
                // NaN, infinity and minus infinity each come up once in twenty; the rest are
                // integers from -1 to 4 or reals in the same range.
                const double cost = k == 0   ? NAN_COST
                                    : k == 1 ? INF
                                    : k == 2 ? -INF
                                    : integer_costs
                                        ? std::uniform_int_distribution<int>(-1, 4)(random)
                                        : std::uniform_real_distribution<double>(-1.0, 4.0)(random);
                r.edges.push_back({i, j, cost});
            }
        }
    // Infinity stands twice to be drawn more often. At -1.0 no generated cost is below the price,
    // so nobody may be matched.
    const double prices[] = {INF, INF, 0.0, 1.0, 2.0, 2.5, 3.0, 5.0, -1.0};
    r.unmatched_cost = prices[random() % (sizeof prices / sizeof prices[0])];
    return r;
}

TEST(assign_one_to_one, is_as_cheap_as_every_assignment_tried) {
    std::mt19937_64 random(20261223);
    for (int trial = 0; trial < 3000; ++trial) {
        const random_instance r = make_instance(random);
        // Only the checking side sees the filtered matrix; the function under test gets the raw
        // edges and must do its own filtering.
        const auto cost = usable_costs(r.candidate_count, r.map_count, r.edges, r.unmatched_cost);
        const std::vector<std::size_t> answer =
            assign_one_to_one(r.candidate_count, r.map_count, r.edges, r.unmatched_cost);
        ASSERT_EQ(answer.size(), r.candidate_count);
        const total got = total_of(answer, cost, r.map_count);
        const total best = cheapest_total(cost, r.map_count, r.unmatched_cost);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", unmatched cost " + std::to_string(r.unmatched_cost));
        // The number left unmatched is compared only for an infinite price. At a finite one, equal
        // totals may differ in it: at a price of 3, 0 + 3 with one left out equals 2 + 1 with
        // none.
        if (std::isinf(r.unmatched_cost)) {
            ASSERT_EQ(got.unmatched, best.unmatched);
        }
        // Infinity times a count would be infinite or NaN, so the price drops out here and the
        // edge costs alone are compared.
        const double scale = std::isinf(r.unmatched_cost) ? 0.0 : r.unmatched_cost;
        ASSERT_NEAR(got.cost + static_cast<double>(got.unmatched) * scale,
                    best.cost + static_cast<double>(best.unmatched) * scale, 1e-9);
        // The checks inside total_of do not stop the test, so this ends it at the first bad trial
        // instead of repeating the report thousands of times.
        if (testing::Test::HasFailure()) return;
    }
}

// Compares the answers themselves, not their totals: integer costs give many equally cheap
// assignments, and the same one must come back.
TEST(assign_one_to_one, answer_does_not_depend_on_the_order_of_the_edges) {
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 500; ++trial) {
        random_instance r = make_instance(random);
        const auto before = assign_one_to_one(r.candidate_count, r.map_count, r.edges, r.unmatched_cost);
        std::shuffle(r.edges.begin(), r.edges.end(), random);
        ASSERT_EQ(assign_one_to_one(r.candidate_count, r.map_count, r.edges, r.unmatched_cost), before)
            << "trial " << trial;
    }
}

// Shortlists of a catalogue: long augmenting paths through one large
// component, checked against the order of its edges and for validity.
TEST(assign_one_to_one, shortlists_of_a_catalogue_give_one_answer_whatever_their_order) {
    std::mt19937_64 random(11);
    // With 500 more candidates than maps, at least 500 stay unmatched at either price, which is
    // the bound checked below.
    const std::size_t candidate_count = 3000, map_count = 2500;
    std::vector<assignment_edge> edges;
    for (std::size_t i = 0; i < candidate_count; ++i)
        for (int k = 0; k < 8; ++k)
            edges.push_back({i, random() % map_count, std::uniform_int_distribution<int>(0, 20)(random) / 20.0});
    // Costs are multiples of 0.05, so at 0.6 those up to 0.55 are usable and 0.6 itself is not; at
    // infinity each edge is.
    for (double price : {0.6, INF}) {
        const auto before = assign_one_to_one(candidate_count, map_count, edges, price);
        const auto cost = usable_costs(candidate_count, map_count, edges, price);
        const total t = total_of(before, cost, map_count);
        EXPECT_GE(t.unmatched, candidate_count - map_count);
        std::vector<assignment_edge> shuffled = edges;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EXPECT_EQ(assign_one_to_one(candidate_count, map_count, shuffled, price), before) << price;
    }
}

struct refused_case {
    std::string name;
    std::size_t candidate_count, map_count;
    std::vector<assignment_edge> edges;
    double unmatched_cost;
};

// The third case pairs a bad map index with a NaN cost: indices have to be checked before
// worthless edges are dropped, or it would pass unnoticed.
const std::vector<refused_case> REFUSED_CASES = {
    {"candidate_index_out_of_range", 2, 2, {{2, 0, 1.0}}, 5.0},
    {"map_index_out_of_range", 2, 2, {{0, 2, 1.0}}, 5.0},
    {"out_of_range_even_when_not_worth_taking", 1, 1, {{0, 1, NAN_COST}}, 5.0},
    {"nan_unmatched_cost", 1, 1, {{0, 0, 1.0}}, NAN_COST},
};

class refused_cases : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused_cases, assignment_refuses_the_input) {
    const refused_case& c = GetParam();
    EXPECT_THROW(assign_one_to_one(c.candidate_count, c.map_count, c.edges, c.unmatched_cost),
                 std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(assign_one_to_one, refused_cases, ::testing::ValuesIn(REFUSED_CASES),
                         [](const ::testing::TestParamInfo<refused_case>& param_info) { return param_info.param.name; });

}  // namespace
