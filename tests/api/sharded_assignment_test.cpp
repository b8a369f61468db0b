// A one-to-one match solved by its caller over candidates searched in
// shards: each shard loads the catalogue from bytes (as another process
// would) and finds its candidates' shortlists; the caller assigns over all
// of them and turns each chosen entry into its row. The rows are those of
// the one-to-one match in one call.
#include <gtest/gtest.h>

#include "api/api_shapes.h"
#include "api/rows_equal.h"
#include "fdmatch/fdmatch.h"

namespace {

struct shard_case {
    const char* name;
    std::size_t split;  // the first shard's candidates
    double max_score;
    std::size_t shortlist;
};

const shard_case cases[] = {
    {"halves_without_a_limit", 12, std::numeric_limits<double>::infinity(), 8},
    {"the_two_copies_in_different_shards", 1, std::numeric_limits<double>::infinity(), 8},
    {"halves_under_a_score_limit", 12, 0.02, 8},
    {"fourier_scores_without_a_shortlist", 7, std::numeric_limits<double>::infinity(), 0},
};

class sharded_assignment : public ::testing::TestWithParam<shard_case> {};

TEST_P(sharded_assignment, gives_the_rows_of_one_process) {
    const api_shapes::shape_set s = api_shapes::shapes();
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    fdmatch::match_options options;
    options.assign = fdmatch::assign_mode::one_to_one;
    options.max_score = GetParam().max_score;
    options.shortlist = GetParam().shortlist;
    options.threads = 3;
    const std::vector<fdmatch::match_row> expected =
        fdmatch::match_outlines(s.maps, s.candidates, options);

    const std::vector<unsigned char> shipped =
        fdmatch::catalogue::build(s.maps, options.harmonics).save();
    const std::vector<fdmatch::outline_view> all = candidates.views;
    const std::size_t split = GetParam().split;
    const std::vector<std::vector<fdmatch::outline_view>> shards = {
        {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split)},
        {all.begin() + static_cast<std::ptrdiff_t>(split), all.end()}};
    std::vector<fdmatch::shortlist> shortlists;
    for (const std::vector<fdmatch::outline_view>& shard : shards) {
        const fdmatch::catalogue maps = fdmatch::catalogue::load(shipped);
        for (fdmatch::shortlist& entries : fdmatch::find_shortlists(maps, shard, options))
            shortlists.push_back(std::move(entries));
    }
    ASSERT_EQ(shortlists.size(), all.size());

    const fdmatch::catalogue maps = fdmatch::catalogue::load(shipped);
    const std::vector<std::size_t> chosen = fdmatch::assign_shortlists(shortlists, maps.size(), options.max_score);
    std::vector<fdmatch::match_row> rows;
    for (std::size_t c = 0; c < all.size(); ++c)
        rows.push_back(fdmatch::row_of_entry(maps, all[c], c, shortlists[c], chosen[c]));
    rows_equal::expect_same_rows(expected, rows);
    EXPECT_NE(rows[0].map, rows[1].map);
}

INSTANTIATE_TEST_SUITE_P(shards, sharded_assignment, ::testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(shortlists, are_sorted_by_score_and_are_the_same_under_a_score_limit) {
    // The limit decides which entry a candidate takes, not which runner-up
    // its row names, so it must not thin the shortlists.
    const api_shapes::shape_set s = api_shapes::shapes();
    const fdmatch::catalogue maps = fdmatch::catalogue::build(s.maps);
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    fdmatch::match_options options;
    const std::vector<fdmatch::shortlist> unlimited = fdmatch::find_shortlists(maps, candidates.views, options);
    options.max_score = 0.05;
    const std::vector<fdmatch::shortlist> found = fdmatch::find_shortlists(maps, candidates.views, options);
    ASSERT_EQ(found.size(), unlimited.size());
    bool any_over_the_limit = false;
    for (std::size_t c = 0; c < found.size(); ++c) {
        const fdmatch::shortlist& entries = found[c];
        EXPECT_LE(entries.size(), options.shortlist);
        ASSERT_EQ(entries.size(), unlimited[c].size());
        for (std::size_t j = 0; j < entries.size(); ++j) {
            EXPECT_EQ(entries[j].map, unlimited[c][j].map);
            EXPECT_EQ(entries[j].score, unlimited[c][j].score);
            if (!(entries[j].score < options.max_score)) any_over_the_limit = true;
            if (j > 0) {
                EXPECT_LE(entries[j - 1].score, entries[j].score);
            }
        }
    }
    EXPECT_TRUE(any_over_the_limit) << "the limit must cut some entry for the test to say anything";
}

TEST(row_of_entry, past_the_end_is_the_unmatched_row_and_another_catalogues_entry_is_refused) {
    const api_shapes::shape_set s = api_shapes::shapes(4, 1);
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    const fdmatch::catalogue maps = fdmatch::catalogue::build(s.maps);
    const fdmatch::shortlist entries =
        fdmatch::find_shortlists(maps, candidates.views, fdmatch::match_options{}).at(0);
    ASSERT_FALSE(entries.empty());
    const fdmatch::match_row unmatched =
        fdmatch::row_of_entry(maps, candidates.views[0], 5, entries, entries.size());
    EXPECT_EQ(unmatched.candidate, 5u);
    EXPECT_EQ(unmatched.map, fdmatch::NO_MATCH);
    fdmatch::shortlist foreign = entries;
    foreign[0].map = maps.size();
    EXPECT_THROW(fdmatch::row_of_entry(maps, candidates.views[0], 0, foreign, 0),
                 std::invalid_argument);
}

}  // namespace
