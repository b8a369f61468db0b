// A second pass with the roles exchanged, over the lists the first pass left
// resampled and expanded, shows what it kept of them: result and trace are
// those of a pass over the same polygons freshly read, serial or on workers,
// for polygons shorter and longer than their 256 samples.
#include "matching/pass_expansions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "matching/hex_value_trace.h"
#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/pass_outcome.h"
#include "matching/workspace.h"

using namespace fdmatch;

namespace {

// Wavy closed outlines of the given point counts, as a reader would leave
// them in a zeroed list.
void fill(polylist_type& list, std::initializer_list<int> point_counts, double scale) {
    list.num_poly = 0;
    for (const int n : point_counts) {
        poly_type& p = list.list[list.num_poly++];
        p.num_points = n;
        for (int i = 0; i < n; ++i) {
            const double t = 6.283185307179586 * (i % (n - 1)) / (n - 1);
            const double r = scale * (1 + 0.25 * std::sin(3 * t + n));
            p.points[i] = pt_type{r * std::cos(t), r * std::sin(t), 1.0, 0.0};
        }
    }
}

// The second of two passes over the same two lists, roles exchanged, the
// first keeping its expansions; traced or not, on `threads`.
pass_outcome second_pass(int threads, bool traced, bool first_traced) {
    const auto ws = std::make_unique<workspace>();
    const classic_pair_fit fit;
    const auto maps = new_polylist();
    const auto cands = new_polylist();
    fill(*maps, {1001, 12, 300, 77, 256}, 10);
    fill(*cands, {257, 2000}, 3);
    pass_workers workers(threads);
    pass_expansions expansions;
    splitting_hex_trace first;
    match_pass(*cands, *maps, fit, *ws, first_traced ? &first : nullptr, &workers, &expansions);
    splitting_hex_trace trace;
    pass_outcome outcome;
    *outcome.result = match_pass(*maps, *cands, fit, *ws, traced ? &trace : nullptr, &workers,
                                 &expansions);
    outcome.trace = trace.text;
    return outcome;
}

// The same pass over lists freshly made.
pass_outcome fresh_pass(bool traced) {
    const auto ws = std::make_unique<workspace>();
    const auto maps = new_polylist();
    const auto cands = new_polylist();
    fill(*maps, {1001, 12, 300, 77, 256}, 10);
    fill(*cands, {257, 2000}, 3);
    splitting_hex_trace trace;
    pass_outcome outcome;
    *outcome.result =
        match_pass(*maps, *cands, classic_pair_fit(), *ws, traced ? &trace : nullptr);
    outcome.trace = trace.text;
    return outcome;
}

TEST(pass_expansions, a_second_pass_on_kept_expansions_is_the_pass_of_lists_as_read) {
    struct run_case {
        int threads;
        bool traced, first_traced;
    };
    // A first pass without a trace kept no series: a traced second pass
    // rebuilds them from the samples.
    const run_case cases[] = {{1, true, true},  {1, false, true}, {1, true, false},
                              {3, true, true},  {3, false, false}, {3, true, false}};
    const pass_outcome traced = fresh_pass(true);
    const pass_outcome untraced = fresh_pass(false);
    ASSERT_EQ(traced.result->cand_count, 5);
    for (const run_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, traced " << c.traced
                                          << ", first pass traced " << c.first_traced);
        EXPECT_TRUE(same_outcome(second_pass(c.threads, c.traced, c.first_traced),
                                 c.traced ? traced : untraced));
    }
}

}  // namespace
