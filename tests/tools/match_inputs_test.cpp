// The map file read into a catalogue on many threads, a batch and a run at
// a time, against the same shapes described and added one by one.
#include "tools/match_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
