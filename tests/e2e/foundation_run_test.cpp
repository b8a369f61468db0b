// A whole run of the program on the square of side 10 (map file) and a
// two-point segment (candidate file): the listing files against samples
// worked out by hand, and the dialogue, sampling and harmonic lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/fdmatch_run.h"

namespace {

using e2e::run_fdmatch;


const std::string square_samples = e2e::read_file(e2e::fixture("e2e/square_side_10_samples.txt"));
const std::string segment_samples = e2e::read_file(e2e::fixture("e2e/two_point_segment_samples.txt"));

// The stdout lines this test speaks for, with the harmonic values cut off;
// the pair lines of the matching stage are left out.
std::vector<std::string> foundation_lines(const std::string& out) {
    std::vector<std::string> kept;
    for (const std::string& line : lines_of(out)) {
        if (line.rfind("a[j]=", 0) == 0 || line.rfind("c[j]=", 0) == 0) {
            kept.push_back(line.substr(0, 5));
        } else if (line.rfind("please enter", 0) == 0 || line.rfind("number_of_sample", 0) == 0 ||
                   line.rfind("map x harmonic", 0) == 0 || line.rfind("map y harmonic", 0) == 0 ||
                   line == "end of program") {
            kept.push_back(line);
        }
    }
    return kept;
}

std::vector<std::string> expected_foundation_lines() {
    std::vector<std::string> lines = {"please enter the name of the mapfile",
                                      "please enter the name of the canfile",
                                      "number_of_sample points = 256  ",
                                      "number_of_sample points = 256  ",
                                      "map x harmonic a0=5.019608"};
    lines.insert(lines.end(), 128, "a[j]=");
    lines.push_back("map y harmonic c0=5.018995");
    lines.insert(lines.end(), 128, "c[j]=");
    lines.push_back("number_of_sample points = 256  ");
    lines.push_back("number_of_sample points = 256  ");
    lines.push_back("end of program");
    return lines;
}

struct typed_names {
    const char* title;
    std::string map_name;
    std::string can_name;
    std::string line_end;
};

// The same run, whatever the names look like as typed.
const typed_names name_cases[] = {
    {"plain_names", "square_side_10.txt", "two_point_segment.txt", "\n"},
    {"names_ending_in_carriage_returns", "square_side_10.txt", "two_point_segment.txt", "\r\n"},
    {"names_longer_than_79_characters", std::string(90, 's') + "_square.txt",
     std::string(120, 'g') + "_segment.txt", "\n"},
};

class square_and_segment_run : public ::testing::TestWithParam<typed_names> {};

TEST_P(square_and_segment_run, lists_the_hand_worked_samples_and_the_foundation_lines) {
    const typed_names& names = GetParam();
    e2e::scratch_directory dir;
    dir.copy_in(e2e::fixture("e2e/square_side_10.txt"), names.map_name);
    dir.copy_in(e2e::fixture("e2e/two_point_segment.txt"), names.can_name);
    const e2e::run_result result =
        run_fdmatch(dir, names.map_name + names.line_end + names.can_name + names.line_end);

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> out = lines_of(result.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "please enter the name of the mapfile");
    EXPECT_EQ(out.back(), "end of program");
    EXPECT_EQ(foundation_lines(result.out), expected_foundation_lines());

    // Per pass the map list, then the candidate list; the second pass has
    // the roles exchanged.
    EXPECT_TRUE(dir.read("x.dat") == square_samples + segment_samples + segment_samples + square_samples)
        << "x.dat differs from the hand-worked samples";
    EXPECT_EQ(dir.read("out.dat"), "");
    EXPECT_EQ(dir.read("y.dat"), "");

    // Only the first pass's map polygon, the square, is in the harmonic listing.
    const char* const first_lines[] = {"5.019608", "0.000000", "5.018995", "0.000000"};
    const char* const columns[] = {"a.dat", "b.dat", "c.dat", "d.dat"};
    for (int c = 0; c < 4; ++c) {
        const std::vector<std::string> lines = lines_of(dir.read(columns[c]));
        ASSERT_EQ(lines.size(), 129u) << columns[c];
        EXPECT_EQ(lines[0], first_lines[c]) << columns[c];
    }

    // Two passes of two polygons of two series of 257 lines: candidates
    // first, x before y.
    const std::vector<std::string> series = lines_of(dir.read("out1.dat"));
    ASSERT_EQ(series.size(), 2u * 2 * 2 * 257);
    const char* const constant_terms[] = {"a0=354.000000", "a0=50.000000",  "a0=5.019608",
                                          "a0=5.018995",   "a0=5.019608",   "a0=5.018995",
                                          "a0=354.000000", "a0=50.000000"};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(series[257 * s], constant_terms[s]) << "series " << s;
        EXPECT_EQ(series[257 * s + 1].substr(series[257 * s + 1].find("  iii=")), "  iii=-128") << "series " << s;
        EXPECT_EQ(series[257 * s + 256].substr(series[257 * s + 256].find("  iii=")), "  iii=127") << "series " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(typed, square_and_segment_run, ::testing::ValuesIn(name_cases),
                         [](const ::testing::TestParamInfo<typed_names>& name_info) {
                             return std::string(name_info.param.title);
                         });

}  // namespace
