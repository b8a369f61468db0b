// A one-to-one match solved by its caller over candidates searched in
// shards: each shard loads the catalogue from bytes (as another process
// would) and finds its candidates' shortlists; the caller assigns over all
// of them and turns each chosen entry into its row. The rows are those of
// the one-to-one match in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/api_shapes.h"
#include "api/rows_equal.h"
#include "fdmatch/fdmatch.h"

namespace {

// One way of dividing the candidates and limiting the match. The split must not exceed the 24
// candidates that shapes() makes.
struct shard_case {
    const char* name;
    std::size_t split;  // the first shard's candidates
    double max_score;
    std::size_t shortlist;
};

// A split of 1 puts candidate 0 alone in the first shard and candidate 1 in the second. Both come
// from map 0, so neither shard can see the conflict, and only the assignment over all the
// shortlists settles it.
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
    // The shards hold copies of the views, not of the points: they still point into the arrays of
    // candidates, which must stay alive. The casts are there because iterator offsets are signed.
    const std::vector<std::vector<fdmatch::outline_view>> shards = {
        {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split)},
        {all.begin() + static_cast<std::ptrdiff_t>(split), all.end()}};
    std::vector<fdmatch::shortlist> shortlists;
    // The shards are taken in order and each gives its shortlists in the order of its candidates,
    // so that shortlists[c] belongs to candidate c of the whole set.
    for (const std::vector<fdmatch::outline_view>& shard : shards) {
        // Loaded again for each shard. The map indices in the shortlists may be mixed afterwards
        // because each load reads the same bytes and so numbers the outlines alike.
        const fdmatch::catalogue maps = fdmatch::catalogue::load(shipped);
        for (fdmatch::shortlist& entries : fdmatch::find_shortlists(maps, shard, options))
            shortlists.push_back(std::move(entries));
    }
    ASSERT_EQ(shortlists.size(), all.size());

    const fdmatch::catalogue maps = fdmatch::catalogue::load(shipped);
    // chosen[c] is a position within shortlists[c], or the length of that shortlist if the
    // candidate gets no map.
    const std::vector<std::size_t> chosen = fdmatch::assign_shortlists(shortlists, maps.size(), options.max_score);
    std::vector<fdmatch::match_row> rows;
    for (std::size_t c = 0; c < all.size(); ++c)
        rows.push_back(fdmatch::row_of_entry(maps, all[c], c, shortlists[c], chosen[c]));
    rows_equal::expect_same_rows(expected, rows);
    EXPECT_NE(rows[0].map, rows[1].map);

    // The same assignment over columns gathered shard by shard, the second
    // shard's first, as a caller may receive them.
    std::vector<std::size_t> candidate_of, map_of;
    std::vector<double> score_of;
    // Notes where each candidate's run of entries begins in the columns, which is needed to turn a
    // position in the columns back into one in its shortlist.
    std::vector<std::size_t> first_entry(all.size());
    // With a split of 12 this lays down candidates 12 to 23 and then 0 to 11. Each candidate's
    // entries still lie together and in order, and the subtraction further down depends on that.
    for (const auto& [from, to] : {std::pair{split, all.size()}, std::pair{std::size_t{0}, split}})
        for (std::size_t c = from; c < to; ++c) {
            first_entry[c] = candidate_of.size();
            for (const fdmatch::shortlist_entry& e : shortlists[c]) {
                candidate_of.push_back(c);
                map_of.push_back(e.map);
                score_of.push_back(e.score);
            }
        }
    const std::vector<std::size_t> at =
        fdmatch::assign_shortlist_columns(all.size(), maps.size(), candidate_of.size(), candidate_of.data(),
                                          map_of.data(), score_of.data(), options.max_score);
    ASSERT_EQ(at.size(), all.size());
    for (std::size_t c = 0; c < all.size(); ++c) {
        // The result is a position in the whole columns, with their length standing for no entry.
        // If a candidate's run begins at 32 and the answer is 37, its entry is 37 - 32 = 5; the
        // length of the columns becomes the length of the shortlist, the mark that chosen uses.
        const std::size_t entry = at[c] == candidate_of.size() ? shortlists[c].size() : at[c] - first_entry[c];
        EXPECT_EQ(entry, chosen[c]) << "candidate " << c;
    }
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
    // Searched before the limit is set, so that the second search differs from this one in
    // max_score alone.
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
            // Compared exactly, without a tolerance, because a limit must leave the score
            // calculation untouched.
            EXPECT_EQ(entries[j].score, unlimited[c][j].score);
            // Written as a negated comparison so that a score equal to the limit, or one that is
            // not a number, also counts as not under it.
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
    // The smallest index out of range: the catalogue holds 4 outlines, numbered 0 to 3, so 4
    // belongs to none of them.
    foreign[0].map = maps.size();
    EXPECT_THROW(fdmatch::row_of_entry(maps, candidates.views[0], 0, foreign, 0),
                 std::invalid_argument);
}

// Shortlists of a few candidates over a few map outlines, with repeated maps
// and scores that are not numbers or are infinite among them.
std::vector<fdmatch::shortlist> random_shortlists(std::mt19937& random, std::size_t candidate_count,
                                                  std::size_t map_count) {
    // The bounds are inclusive, so a list has 0 to 4 entries and may be empty. The map count must
    // be at least 1, since map_count - 1 would wrap round for 0.
    std::uniform_int_distribution<std::size_t> length(0, 4), map(0, map_count - 1), odd(0, 19);
    std::uniform_real_distribution<double> score(0.0, 0.2);
    std::vector<fdmatch::shortlist> lists(candidate_count);
    for (fdmatch::shortlist& entries : lists)
        for (std::size_t n = length(random); n > 0; --n) {
            fdmatch::shortlist_entry e;
            e.map = map(random);
            // One draw in twenty for each odd score, leaving seventeen in twenty for ordinary
            // ones. The exact 0.0 makes equal scores likely enough to bring ties into the
            // assignment.
            const std::size_t kind = odd(random);
            e.score = kind == 0   ? std::numeric_limits<double>::quiet_NaN()
                      : kind == 1 ? std::numeric_limits<double>::infinity()
                      : kind == 2 ? 0.0
                                  : score(random);
            // Entries stay in the order they were drawn and are not sorted by score, so the
            // assignment is also tried on lists that a search would not return.
            entries.push_back(e);
        }
    return lists;
}

TEST(assign_shortlist_columns, gives_the_entries_of_the_shortlists_wherever_their_columns_lie) {
    std::mt19937 random(7);
    // The cycles of 7, 5 and 3 share no factor, so the first 105 trials already meet each
    // combination of candidate count, map count and limit. Many have more candidates than maps,
    // where some must go unmatched.
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t candidate_count = 1 + static_cast<std::size_t>(trial % 7);
        const std::size_t map_count = 1 + static_cast<std::size_t>(trial % 5);
        const std::vector<fdmatch::shortlist> lists = random_shortlists(random, candidate_count, map_count);
        // Every third trial has a limit in the middle of the ordinary scores, which run from 0 to
        // 0.2, so it shuts out about half of them.
        const double max_score = trial % 3 == 0 ? 0.1 : std::numeric_limits<double>::infinity();
        const std::vector<std::size_t> expected = fdmatch::assign_shortlists(lists, map_count, max_score);

        // Every entry once, the candidates interleaved at random, each
        // candidate's entries kept in its shortlist's order.
        std::vector<std::size_t> owners;
        // One element for each entry, naming its candidate: lists of lengths 2, 0 and 1 give 0, 0,
        // 2. Shuffling this mixes the candidates while the order within each is kept by the
        // counters below.
        for (std::size_t c = 0; c < lists.size(); ++c) owners.insert(owners.end(), lists[c].size(), c);
        std::shuffle(owners.begin(), owners.end(), random);
        // next[c] counts the entries of candidate c already laid down, and entry_of remembers for
        // each column position which entry of the shortlist it holds.
        std::vector<std::size_t> next(lists.size(), 0), candidate_of, map_of, entry_of;
        std::vector<double> score_of;
        // For the owners 0, 2, 0 the columns take the first entry of list 0, the first of list 2
        // and the second of list 0, and entry_of becomes 0, 0, 1.
        for (std::size_t c : owners) {
            const fdmatch::shortlist_entry& e = lists[c][next[c]];
            candidate_of.push_back(c);
            map_of.push_back(e.map);
            score_of.push_back(e.score);
            entry_of.push_back(next[c]++);
        }
        const std::vector<std::size_t> at =
            fdmatch::assign_shortlist_columns(candidate_count, map_count, owners.size(), candidate_of.data(),
                                              map_of.data(), score_of.data(), max_score);
        ASSERT_EQ(at.size(), candidate_count);
        for (std::size_t c = 0; c < candidate_count; ++c) {
            // The number of entries stands for no entry, and in the other form the length of the
            // candidate's own list does. The two marks differ, so they are matched up here before
            // anything is indexed.
            if (at[c] == owners.size()) {
                EXPECT_EQ(expected[c], lists[c].size()) << "trial " << trial << ", candidate " << c;
                continue;
            }
            ASSERT_LT(at[c], owners.size());
            EXPECT_EQ(candidate_of[at[c]], c) << "trial " << trial;
            // Compares the entry and not just its map, because a list may name the same map twice
            // and both forms must then settle on the same one.
            EXPECT_EQ(entry_of[at[c]], expected[c]) << "trial " << trial << ", candidate " << c;
        }
    }
}

// The second of two entries, and the limit they are assigned under. The first entry is always
// good, so a check of the first alone would not be enough to refuse the case.
struct refused_columns_case {
    const char* name;
    std::size_t candidate;
    std::size_t map;
    double max_score;
};

// The first two cases use the smallest index out of range for 2 candidates and 3 maps. The third
// has good entries and only its limit is wrong: comparisons with a NaN are false, so it could not
// order any score.
const refused_columns_case refused_columns[] = {
    {"a_candidate_past_the_count", 2, 0, 1.0},
    {"a_map_past_the_catalogue", 0, 3, 1.0},
    {"a_limit_that_is_not_a_number", 0, 0, std::numeric_limits<double>::quiet_NaN()},
};

class refused_shortlist_columns : public ::testing::TestWithParam<refused_columns_case> {};

TEST_P(refused_shortlist_columns, are_refused) {
    const refused_columns_case& c = GetParam();
    const std::size_t candidates[] = {0, c.candidate};
    const std::size_t maps[] = {1, c.map};
    const double scores[] = {0.01, 0.02};
    // The leading arguments are 2 candidates, 3 maps and 2 entries, so candidates 0 to 1 and maps
    // 0 to 2 are in range.
    EXPECT_THROW(fdmatch::assign_shortlist_columns(2, 3, 2, candidates, maps, scores, c.max_score),
                 std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(columns, refused_shortlist_columns, ::testing::ValuesIn(refused_columns),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(assign_shortlist_columns, of_no_entries_leaves_every_candidate_unmatched) {
    // With no entries the mark for no entry, the number of entries, is itself 0, so these zeros do
    // not mean the first entry. The null columns go with a length of zero.
    EXPECT_EQ(fdmatch::assign_shortlist_columns(3, 2, 0, nullptr, nullptr, nullptr, 1.0),
              (std::vector<std::size_t>{0, 0, 0}));
}

}  // namespace
