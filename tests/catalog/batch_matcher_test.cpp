// Candidates matched a batch at a time give the rows matched all at once:
// bit for bit, in order, whatever the batch size, the thread count or the
// assignment, the descriptors of a one-to-one match dropped between
// batches.
#include "catalog/catalogue_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"
#include "fdmatch/assignment.h"

namespace {

using namespace fdmatch;

// Matches one fixed set of candidates in a single call of match_described and again in parts, and
// demands identical rows. The parameterised test drives batch_matcher by hand: shortlists for each
// batch, then either finished rows or a row per entry, from which assign_shortlists picks once the
// last batch is done. The other test leaves those steps to match_in_batches and also follows its
// progress calls. Both share inputs that are built once and not changed afterwards.
bool same_bits(const match_row& a, const match_row& b) {
    // Compares bytes, so a NaN equals the same NaN while 0.0 and -0.0 differ. Going field by field
    // keeps padding out of it, but a field added to the row must be added here too.
    const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.candidate == b.candidate && a.map == b.map && same(a.score, b.score) &&
           a.second_map == b.second_map && same(a.second_score, b.second_score) &&
           same(a.transform.scale, b.transform.scale) && same(a.transform.rotation, b.transform.rotation) &&
           same(a.transform.shift_x, b.transform.shift_x) && same(a.transform.shift_y, b.transform.shift_y) &&
           a.reversed == b.reversed && a.mirrored == b.mirrored && same(a.rms_distance, b.rms_distance) &&
           same(a.fourier_score, b.fourier_score) && same(a.centroid_dx, b.centroid_dx) &&
           same(a.centroid_dy, b.centroid_dy) && same(a.iou, b.iou) &&
           same(a.hausdorff_distance, b.hausdorff_distance);
}

struct inputs {
    // The candidates are described with 32 harmonics as well; the two numbers have to change
    // together.
    map_catalogue maps{32};
    std::vector<shape_descriptor> candidates;
};

// 40 map outlines, coarse and fine; 45 noisy copies, a few of one map
// outline (so a one-to-one match leaves some unmatched), some coarse.
const inputs& catalogue_and_candidates() {
    // Built on the first call and kept, so that the cases do not each describe the outlines again.
    static const inputs made = [] {
        inputs in;
        std::mt19937 random(41);
        std::vector<std::vector<point2>> shapes;
        for (int m = 0; m < 40; ++m) {
            shapes.push_back(catalog_shapes::random_blob(random, m % 3 == 0 ? 12 : 70 + m));
            in.maps.add(shapes.back());
        }
        std::normal_distribution<double> noise(0, 0.02);
        for (int k = 0; k < 45; ++k) {
            // 7 and 40 have no common factor, so the first 40 candidates visit each map once. The
            // last five all copy map 3, which candidate 29 copies already (29 * 7 = 203), so six
            // compete for it.
            const std::size_t m = k < 40 ? static_cast<std::size_t>(k * 7 % 40) : 3;
            auto points = catalog_shapes::moved(shapes[m], {1.7, 0.3 * k, 5, -2, false}, 3, k % 2 == 0);
            for (auto& p : points) {
                p.x += noise(random);
                p.y += noise(random);
            }
            in.candidates.push_back(describe_outline(points, 32));
        }
        return in;
    }();
    return made;
}

struct batch_case {
    const char* name;
    std::size_t batch;
    unsigned threads;
    assign_mode assign;
    double max_score;
};

class batched : public ::testing::TestWithParam<batch_case> {};

TEST_P(batched, rows_equal_those_of_one_match_over_every_candidate) {
    const batch_case& c = GetParam();
    const inputs& in = catalogue_and_candidates();
    match_options options;
    options.assign = c.assign;
    options.max_score = c.max_score;
    // The reference runs on two threads whatever the case asks for, so cases with another count
    // compare thread counts as well as batch sizes.
    options.threads = 2;
    const std::vector<match_row> whole = match_described(in.maps, in.candidates, options);

    options.threads = c.threads;
    batch_matcher matcher(in.maps, options);
    std::vector<match_row> rows;
    std::vector<std::vector<match_row>> choices;
    std::vector<shortlist> kept;
    for (std::size_t first = 0; first < in.candidates.size(); first += c.batch) {
        // The last batch may be short: in sevens, 45 candidates end with three, from 42 on. A
        // batch of 100 takes them all at once.
        const std::vector<shape_descriptor> batch(
            in.candidates.begin() + static_cast<std::ptrdiff_t>(first),
            in.candidates.begin() + static_cast<std::ptrdiff_t>(std::min(first + c.batch, in.candidates.size())));
        const std::vector<shortlist> lists = matcher.shortlists(batch);
        if (c.assign == assign_mode::best) {
            for (match_row row : matcher.best_rows(batch, lists)) {
                // Rows number their candidates within the batch, so row 2 of the batch starting at
                // 14 belongs to candidate 16.
                row.candidate += first;
                rows.push_back(row);
            }
            continue;
        }
        std::vector<std::vector<match_row>> batch_rows = matcher.entry_rows(batch, lists);
        for (std::size_t j = 0; j < batch.size(); ++j) {
            // The extra row at the end stands for staying unmatched, so an index equal to the
            // length of the shortlist is a valid choice.
            ASSERT_EQ(batch_rows[j].size(), lists[j].size() + 1) << "a row per entry, then unmatched";
            kept.push_back(lists[j]);
            for (match_row& row : batch_rows[j]) row.candidate += first;
            choices.push_back(std::move(batch_rows[j]));
        }
    }
    if (c.assign == assign_mode::one_to_one) {
        // Waits until every batch is in, because candidates of different batches may want the same
        // map. It needs only the shortlists; the index it gives for each candidate picks one of
        // the rows made earlier.
        const std::vector<std::size_t> chosen = assign_shortlists(kept, in.maps.size(), options.max_score);
        for (std::size_t k = 0; k < choices.size(); ++k) rows.push_back(choices[k][chosen[k]]);
    }
    ASSERT_EQ(rows.size(), whole.size());
    std::size_t matched = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_TRUE(same_bits(rows[k], whole[k])) << "candidate " << k;
        matched += whole[k].map != NO_MATCH;
    }
    // Keeps the comparison from passing on unmatched rows alone, as it could if a limit of 0.01
    // refused everything.
    EXPECT_GT(matched, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    sizes, batched,
    ::testing::Values(batch_case{"one_at_a_time", 1, 1, assign_mode::best, 1e300},
                      batch_case{"seven_at_a_time_on_three_threads", 7, 3, assign_mode::best, 1e300},
                      batch_case{"all_at_once", 100, 4, assign_mode::best, 0.01},
                      batch_case{"one_to_one_one_at_a_time", 1, 2, assign_mode::one_to_one, 1e300},
                      batch_case{"one_to_one_in_tens_under_a_limit", 10, 3, assign_mode::one_to_one, 0.01}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Batches of 8 and one of all: the rows of one match, and the progress
// counted over all the candidates.
TEST(match_in_batches, gives_the_rows_of_one_match_across_batches_and_counts_progress_over_all) {
    const inputs& in = catalogue_and_candidates();
    const std::vector<shape_descriptor>& many = in.candidates;
    for (const auto& [assign, batch] : {std::pair{assign_mode::best, std::size_t(8)},
                                        std::pair{assign_mode::one_to_one, std::size_t(8)},
                                        std::pair{assign_mode::best, MATCH_BATCH}}) {
        SCOPED_TRACE(std::string(assign == assign_mode::best ? "best" : "one-to-one") + " in batches of " +
                     std::to_string(batch));
        match_options options;
        options.assign = assign;
        options.threads = 3;
        const std::vector<match_row> whole = match_described(in.maps, many, options);
        std::size_t last = 0, calls = 0;
        // The callback changes these plain variables without a lock while three threads match, so
        // the test relies on progress calls that do not overlap.
        bool counted_in_order = true;
        const std::vector<match_row> rows = match_in_batches(
            in.maps, many.size(), [&](std::size_t c) { return many[c]; }, options,
            [&](std::size_t done, std::size_t total) {
                // The count must run 1, 2, 3 up to 45 with a total of 45 each time; starting again
                // in a new batch would break it.
                counted_in_order = counted_in_order && done == last + 1 && total == many.size();
                last = done;
                ++calls;
                return true;
            },
            batch);
        EXPECT_TRUE(counted_in_order);
        EXPECT_EQ(calls, many.size());
        ASSERT_EQ(rows.size(), whole.size());
        for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_TRUE(same_bits(rows[k], whole[k])) << "candidate " << k;
    }
}

}  // namespace
