// Runs that cannot go on: each prints one line that says why, writes
// nothing to standard error, creates no listing file (they are created only
// once both files are read) and ends with exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fdmatch_run.h"

namespace {

using e2e::can_prompt;
using e2e::map_prompt;
using e2e::run_fdmatch;

// Feeds the program names and files it can't use and compares the whole of what it prints. Each
// row of a table gives the fixtures to put in a fresh working directory, the text for standard
// input and the full expected output. The parameterised test copies, runs and compares, then looks
// for listing files. A separate test lets both reads succeed and makes the creation of a listing
// file fail instead.
struct failed_run {
    const char* title;
    std::vector<std::string> reader_fixtures;  // copied into the working directory
    std::string input;
    std::string expected_out;
};

// The prompts in each expected text show how far the run got. A bad map file stops it before the
// second prompt, so truncated_map_file expects map_prompt alone although its input holds both
// names.
const failed_run failed_runs[] = {
    {"missing_map_file", {}, "no_such_map.txt\n",
     map_prompt + "error opening map element file no_such_map.txt\n"},
    {"missing_candidate_file", {"square_side_10.txt"}, "square_side_10.txt\nno_such_candidates.txt\n",
     map_prompt + can_prompt + "error opening map element file no_such_candidates.txt\n"},
    {"end_of_input_at_the_first_prompt", {}, "",
     map_prompt + "end of input where the name of the mapfile is expected\n"},
    {"end_of_input_at_the_second_prompt", {"square_side_10.txt"}, "square_side_10.txt\n",
     map_prompt + can_prompt + "end of input where the name of the canfile is expected\n"},
    {"truncated_map_file", {"truncated_point_list.txt"}, "truncated_point_list.txt\nsquare_side_10.txt\n",
     map_prompt +
         "error in polygon file truncated_point_list.txt line 5: expected a point (two numbers), "
         "found the end of the file\n"},
    {"malformed_candidate_file", {"square_side_10.txt", "point_line_with_comma.txt"},
     "square_side_10.txt\npoint_line_with_comma.txt\n",
     map_prompt + can_prompt +
         "error in polygon file point_line_with_comma.txt line 3: expected a point (two "
         "numbers), found fewer than two numbers\n"},
};

class run_stops : public ::testing::TestWithParam<failed_run> {};

TEST_P(run_stops, with_one_line_and_exit_status_1) {
    const failed_run& run = GetParam();
    e2e::scratch_directory dir;
    // A fixture comes from reader/ but is copied under its bare name, which is what the input
    // lines type.
    for (const std::string& name : run.reader_fixtures) dir.copy_in(e2e::fixture("reader/" + name), name);
    const e2e::run_result result = run_fdmatch(dir, run.input);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, run.expected_out);
    // This holds even for the rows where the map file was read without trouble and the candidate
    // file failed.
    for (const std::string& name : e2e::listing_file_names)
        EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(runs, run_stops, ::testing::ValuesIn(failed_runs),
                         [](const ::testing::TestParamInfo<failed_run>& run_info) {
                             // The title becomes part of the test's name, so GoogleTest needs it
                             // unique and made of letters, digits and underscores.
                             return std::string(run_info.param.title);
                         });

TEST(run_failures, listing_file_that_cannot_be_created_stops_the_run_before_the_first_pass) {
    e2e::scratch_directory dir;
    // A directory that already has the name x.dat makes opening a file of that name for writing
    // fail, whatever the user's permissions.
    std::filesystem::create_directory(dir.path() / "x.dat");
    dir.copy_in(e2e::fixture("reader/square_side_10.txt"), "square_side_10.txt");
    // One valid file serves as both map and candidate, so nothing before the listing files can
    // stop the run.
    const e2e::run_result result = run_fdmatch(dir, "square_side_10.txt\nsquare_side_10.txt\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "");
    // The comparison covers all of the output, so any line printed by a pass would fail it.
    EXPECT_EQ(result.out, map_prompt + can_prompt + "error creating listing file x.dat\n");
}

}  // namespace
