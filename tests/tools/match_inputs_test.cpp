// The map file read into a catalogue on many threads, a batch and a run at
// a time, against the same shapes described and added one by one; the
// candidate file read, described and matched a batch at a time while the
// next is read, against the whole file matched at once.
#include "tools/match_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalogue_match.h"
#include "common/executor.h"
#include "common/fdmatch_error.h"

#include <unistd.h>

using namespace fdmatch;

namespace {

// Shapes of 5 to 150 vertices, so that most have simplified levels of
// their own, and enough of them to fill several batches.
std::string write_map_file(const std::string& path, int shapes) {
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(0, 1);
    std::ofstream out(path);
    out.precision(17);
    out << shapes << "\n";
    for (int s = 0; s < shapes; ++s) {
        const int vertices = 5 + s % 146;
        const double x = 500000 + 20 * (s % 100), y = 6650000 + 20 * (s / 100);
        out << vertices << "\n";
        for (int v = 0; v < vertices; ++v) {
            const double angle = 2 * std::acos(-1.0) * v / vertices, radius = 5 + 2 * unit(random);
            out << x + radius * std::cos(angle) << " " << y + radius * std::sin(angle) << "\n";
        }
    }
    return path;
}

struct reading_case {
    unsigned threads;
    bool simplified;
};

class map_input_reading : public ::testing::TestWithParam<reading_case> {};

TEST_P(map_input_reading, keeps_the_catalogue_and_ids_of_shapes_added_one_by_one_in_file_order) {
    const reading_case c = GetParam();
    const std::string path = write_map_file(
        ::testing::TempDir() + "match_inputs_test_" + std::to_string(::getpid()) + ".txt", 2500);
    read_options options;
    options.role = "map file";
    map_catalogue expected(16);
    std::vector<std::string> ids;
    read_shapes(path, options, [&](outline& shape, const shape_frame&) {
        expected.add(describe_map_outline(shape.points, 16, c.simplified));
        ids.push_back(shape.id);
    });
    std::size_t told = 0;
    const map_input input =
        read_map_input(path, options, 16, c.threads, c.simplified, [&](std::size_t shapes) { told = shapes; });
    std::remove(path.c_str());
    EXPECT_EQ(input.index.ids, ids);
    EXPECT_EQ(input.index.frames.size(), ids.size());
    EXPECT_EQ(told, ids.size());
    std::vector<unsigned char> want, got;
    expected.save(want);
    input.catalogue.save(got);
    EXPECT_TRUE(want == got);
}

INSTANTIATE_TEST_SUITE_P(threads_and_levels, map_input_reading,
                         ::testing::Values(reading_case{1, true}, reading_case{1, false}, reading_case{2, true},
                                           reading_case{7, true}, reading_case{7, false}),
                         [](const ::testing::TestParamInfo<reading_case>& named) {
                             return "threads_" + std::to_string(named.param.threads) +
                                    (named.param.simplified ? "_every_level" : "_as_read_alone");
                         });

std::string scratch_path(const std::string& name) {
    return ::testing::TempDir() + "match_inputs_test_" + std::to_string(::getpid()) + "_" + name;
}

bool same_row(const match_row& a, const match_row& b) {
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.candidate == b.candidate && a.map == b.map && same(a.score, b.score) &&
           a.second_map == b.second_map && same(a.second_score, b.second_score) &&
           same(a.transform.scale, b.transform.scale) && same(a.transform.rotation, b.transform.rotation) &&
           same(a.transform.shift_x, b.transform.shift_x) && same(a.transform.shift_y, b.transform.shift_y) &&
           a.reversed == b.reversed && a.mirrored == b.mirrored && same(a.rms_distance, b.rms_distance) &&
           same(a.confidence, b.confidence);
}

struct batch_case {
    unsigned threads;
    bool same_frame;
    bool read_ahead;  // the candidates read on a thread of their own first
};

class candidate_batches : public ::testing::TestWithParam<batch_case> {};

// 2500 candidates fill three batches; each is matched as it comes, on the
// threads that described it, and its rows counted on from its first. The
// same-frame match builds its index over the map on the first batch's
// thread.
TEST_P(candidate_batches, give_the_rows_of_the_whole_file_matched_at_once_in_file_order) {
    const batch_case c = GetParam();
    const std::string map_path = write_map_file(scratch_path("maps.txt"), c.same_frame ? 2500 : 40);
    const std::string candidate_path = write_map_file(scratch_path("candidates.txt"), 2500);
    read_options options;
    options.role = "candidate file";
    const map_input maps = read_map_input(map_path, options, 8, c.threads, !c.same_frame);
    const candidate_input whole = read_candidate_input(candidate_path, options, 8, c.threads, false);
    match_options matching;
    matching.harmonics = 8;
    matching.shortlist = 1;
    matching.shortlist_reach = 0;
    matching.same_frame = c.same_frame;
    matching.threads = 1;
    const std::vector<match_row> expected = match_described(maps.catalogue, whole.descriptors, matching);

    matching.threads = c.threads;
    batch_matcher matcher(maps.catalogue, matching);
    executor& workers = matcher.workers(SHAPE_BATCH);
    std::vector<match_row> rows;
    std::vector<std::string> ids;
    std::vector<std::size_t> firsts;
    const candidate_batch match_batch = [&](candidate_input& batch, std::size_t first) {
            firsts.push_back(first);
            ASSERT_EQ(batch.ids.size(), batch.descriptors.size());
            ASSERT_EQ(batch.frames.size(), batch.descriptors.size());
            for (match_row& row : matcher.best_rows(batch.descriptors, matcher.shortlists(batch.descriptors))) {
                row.candidate += first;
                rows.push_back(row);
            }
            ids.insert(ids.end(), batch.ids.begin(), batch.ids.end());
        };
    read_summary summary;
    if (c.read_ahead) {
        candidate_read_ahead ahead(candidate_path, options);
        summary = read_candidate_batches(ahead, 8, workers, match_batch);
    } else {
        summary = read_candidate_batches(candidate_path, options, 8, workers, match_batch);
    }
    std::remove(map_path.c_str());
    std::remove(candidate_path.c_str());
    EXPECT_EQ(summary.shapes, 2500u);
    EXPECT_EQ(firsts, (std::vector<std::size_t>{0, SHAPE_BATCH, 2 * SHAPE_BATCH}));
    EXPECT_EQ(ids, whole.ids);
    ASSERT_EQ(rows.size(), expected.size());
    std::size_t matched = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_TRUE(same_row(rows[k], expected[k])) << "candidate " << k;
        matched += rows[k].map != NO_MATCH;
    }
    EXPECT_GT(matched, rows.size() / 2);
}

// A batch matched while the reader has gone on has failed before the
// reader's own failure further on: its failure is the one thrown, as when
// every batch was matched before the next was read.
class candidate_batch_failures : public ::testing::TestWithParam<unsigned> {};

TEST_P(candidate_batch_failures, throw_a_failed_batch_before_a_bad_polygon_read_after_it) {
    const std::string path = write_map_file(scratch_path("truncated.txt"), 2500);
    {
        std::ofstream out(path, std::ios::app);
        out << "7\n1 2\n";  // a polygon more than the count says, cut short
    }
    std::string file;
    {
        std::ifstream in(path);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The count made larger, so the cut polygon is read and refused.
    file.replace(0, file.find('\n'), "2501");
    std::ofstream(path) << file;
    read_options options;
    options.role = "candidate file";
    executor workers(static_cast<int>(GetParam()));
    std::size_t batches = 0;
    try {
        read_candidate_batches(path, options, 16, workers, [&](candidate_input&, std::size_t) {
            ++batches;
            throw std::runtime_error("the first batch failed");
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "the first batch failed");
    }
    EXPECT_EQ(batches, 1u);
    // Without the failing batch, the reader's refusal is what comes out.
    EXPECT_THROW(read_candidate_batches(path, options, 16, workers, [](candidate_input&, std::size_t) {}),
                 fdmatch_error);
    // Read ahead, the refusal waits for the batches read before it, which
    // are all matched first, and then comes out the same.
    std::string refusal;
    try {
        read_candidate_batches(path, options, 16, workers, [](candidate_input&, std::size_t) {});
    } catch (const fdmatch_error& failure) {
        refusal = failure.what();
    }
    batches = 0;
    candidate_read_ahead ahead(path, options);
    try {
        read_candidate_batches(ahead, 16, workers, [&](candidate_input&, std::size_t) { ++batches; });
        ADD_FAILURE() << "nothing thrown";
    } catch (const fdmatch_error& failure) {
        EXPECT_EQ(failure.what(), refusal);
    }
    EXPECT_EQ(batches, 2u);
    // One never taken up (the map refused) stops with nothing said.
    { candidate_read_ahead dropped(path, options); }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(threads_and_modes, candidate_batches,
                         ::testing::Values(batch_case{1, false, false}, batch_case{2, false, false},
                                           batch_case{7, false, false}, batch_case{7, false, true},
                                           batch_case{1, true, false}, batch_case{7, true, true}),
                         [](const ::testing::TestParamInfo<batch_case>& named) {
                             return "threads_" + std::to_string(named.param.threads) +
                                    (named.param.same_frame ? "_same_frame" : "_by_shape") +
                                    (named.param.read_ahead ? "_read_ahead" : "");
                         });

INSTANTIATE_TEST_SUITE_P(threads, candidate_batch_failures, ::testing::Values(1u, 2u, 7u),
                         [](const ::testing::TestParamInfo<unsigned>& named) {
                             return "threads_" + std::to_string(named.param);
                         });

}  // namespace
