// A progress callback that asks the match to stop: the match throws
// `cancelled` and returns nothing, the callback is not called again, and
// the threads take no further candidate.
#include <gtest/gtest.h>

#include "api/api_shapes.h"
#include "fdmatch/fdmatch.h"

namespace {

// One place to stop a match of the 24 candidates that shapes() makes. stop_at counts from 1 and
// must not exceed 24, or the callback would never return false and nothing would be thrown.
struct cancel_case {
    const char* name;
    unsigned threads;
    std::size_t stop_at;  // the call that returns false
    bool one_to_one;
};

const cancel_case cases[] = {
    {"at_the_first_candidate_on_one_thread", 1, 1, false},
    {"midway_on_four_threads", 4, 10, false},
    {"midway_on_eight_threads_one_to_one", 8, 5, true},
    {"at_the_last_candidate_on_three_threads", 3, 24, false},
};

class match_cancel : public ::testing::TestWithParam<cancel_case> {};

TEST_P(match_cancel, stops_the_match_with_the_cancelled_error) {
    const api_shapes::shape_set s = api_shapes::shapes();
    fdmatch::match_options options;
    options.threads = GetParam().threads;
    if (GetParam().one_to_one) options.assign = fdmatch::assign_mode::one_to_one;
    std::size_t calls = 0;
    std::size_t last_done = 0;
    // Changes plain counters without a lock although up to eight threads do the matching, so it
    // relies on the library making its calls one at a time.
    const auto progress = [&](std::size_t done, std::size_t total) {
        ++calls;
        last_done = done;
        EXPECT_EQ(total, s.candidates.size());
        // With stop_at 10 the ninth call returns 9 < 10, true, and the tenth returns 10 < 10,
        // false.
        return done < GetParam().stop_at;
    };
    // Declared outside the throwing expression so that it can be seen afterwards that nothing was
    // assigned to it.
    std::vector<fdmatch::match_row> rows;
    EXPECT_THROW(rows = fdmatch::match_outlines(s.maps, s.candidates, options, progress),
                 fdmatch::cancelled);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(calls, GetParam().stop_at);
    EXPECT_EQ(last_done, GetParam().stop_at);

    // The same callback is used again and holds the counter by reference, so the count must start
    // over before the shortlist search is stopped in the same way.
    calls = 0;
    const fdmatch::catalogue maps = fdmatch::catalogue::build(s.maps);
    EXPECT_THROW(
        fdmatch::find_shortlists(maps, api_shapes::arrays_of(s.candidates).views, options, progress),
        fdmatch::cancelled);
    EXPECT_EQ(calls, GetParam().stop_at);
}

INSTANTIATE_TEST_SUITE_P(stops, match_cancel, ::testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(match_cancel, a_callback_that_only_watches_sees_every_candidate_done) {
    const api_shapes::shape_set s = api_shapes::shapes();
    fdmatch::match_options options;
    options.threads = 4;
    std::size_t calls = 0;
    std::size_t last = 0;
    const std::vector<fdmatch::match_row> rows = fdmatch::match_outlines(
        s.maps, s.candidates, options, [&](std::size_t done, std::size_t total) {
            ++calls;
            // Calls must come in order and without gaps, done running 1, 2, 3 up to 24, whichever
            // thread finished the candidate.
            EXPECT_EQ(done, last + 1);
            last = done;
            EXPECT_EQ(total, s.candidates.size());
        });
    EXPECT_EQ(rows.size(), s.candidates.size());
    EXPECT_EQ(calls, s.candidates.size());
}

TEST(match_cancel, the_cancelled_error_is_an_fdmatch_error_with_its_line) {
    const fdmatch::cancelled e;
    const fdmatch::fdmatch_error& base = e;
    EXPECT_STREQ(base.what(), "the match was cancelled\n");
    EXPECT_EQ(base.exit_status(), 1);
}

}  // namespace
