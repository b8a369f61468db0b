// The whole program against broken and hostile polygon files: each is refused
// with one line naming the file and exit status 1, and leaves nothing behind
// that it did not read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <ostream>
#include <filesystem>
#include <string>
#include <tuple>

#include "e2e/fdmatch_run.h"

using namespace e2e;

namespace {

fs::path bad_input_fixture(const std::string& name) { return fixture("bad_input/" + name); }

// How a bad file is put in the working directory under the name typed.
enum class placed { copied, missing, directory, unreadable };

struct bad_input {
    const char* name;  // the fixture, and the name typed for it
    placed how;
    const char* message;
};

const bad_input bad_inputs[] = {
    {"no_such_file.txt", placed::missing, "error opening map element file no_such_file.txt"},
    {"empty_file.txt", placed::copied,
     "error in polygon file empty_file.txt line 1: expected a polygon count from 0 to 40, "
     "found the end of the file"},
    {"blank_polygon_count.txt", placed::copied,
     "error in polygon file blank_polygon_count.txt line 1: expected a polygon count from 0 "
     "to 40, found no number"},
    {"blank_point_count.txt", placed::copied,
     "error in polygon file blank_point_count.txt line 2: expected a point count from 2 to "
     "10000, found no number"},
    {"word_polygon_count.txt", placed::copied,
     "error in polygon file word_polygon_count.txt line 1: expected a polygon count from 0 to "
     "40, found no number"},
    {"word_point_count.txt", placed::copied,
     "error in polygon file word_point_count.txt line 2: expected a point count from 2 to "
     "10000, found no number"},
    {"negative_polygon_count.txt", placed::copied,
     "error in polygon file negative_polygon_count.txt line 1: expected a polygon count from "
     "0 to 40, found -1"},
    {"negative_point_count.txt", placed::copied,
     "error in polygon file negative_point_count.txt line 2: expected a point count from 2 "
     "to 10000, found -5"},
    {"point_count_beyond_int_range.txt", placed::copied,
     "error in polygon file point_count_beyond_int_range.txt line 2: expected a point count "
     "from 2 to 10000, found 99999999999999999999"},
    {"forty_one_polygons.txt", placed::copied,
     "error in polygon file forty_one_polygons.txt line 1: expected a polygon count from 0 "
     "to 40, found 41"},
    {"ten_thousand_and_one_points.txt", placed::copied,
     "error in polygon file ten_thousand_and_one_points.txt line 2: expected a point count "
     "from 2 to 10000, found 10001"},
    {"point_count_of_one.txt", placed::copied,
     "error in polygon file point_count_of_one.txt line 2: expected a point count from 2 to "
     "10000, found 1"},
    {"truncated_point_list.txt", placed::copied,
     "error in polygon file truncated_point_list.txt line 6: expected a point (two numbers), "
     "found the end of the file"},
    {"point_line_with_one_number.txt", placed::copied,
     "error in polygon file point_line_with_one_number.txt line 4: expected a point (two "
     "numbers), found fewer than two numbers"},
    {"point_line_with_no_number.txt", placed::copied,
     "error in polygon file point_line_with_no_number.txt line 4: expected a point (two "
     "numbers), found fewer than two numbers"},
    {"nul_between_point_numbers.txt", placed::copied,
     "error in polygon file nul_between_point_numbers.txt line 4: expected a point (two "
     "numbers), found fewer than two numbers"},
    {"garbage_line_where_point_count_belongs.txt", placed::copied,
     "error in polygon file garbage_line_where_point_count_belongs.txt line 2: expected a "
     "point count from 2 to 10000, found no number"},
    {"binary_garbage.png", placed::copied,
     "error in polygon file binary_garbage.png line 1: expected a polygon count from 0 to 40, "
     "found no number"},
    // Guards against a directory being read as an empty file.
    {"a_directory", placed::directory, "error reading polygon file a_directory: Is a directory"},
    {"unreadable.txt", placed::unreadable, "error opening map element file unreadable.txt"},
};

const char* const good_file = "well_formed_square.txt";

// Puts the bad file in place; false when the row can't show anything here.
bool place(const scratch_directory& dir, const bad_input& row) {
    const fs::path path = dir.path() / row.name;
    switch (row.how) {
    case placed::copied:
        dir.copy_in(bad_input_fixture(row.name));
        return true;
    case placed::missing:
        return true;
    case placed::directory:
        fs::create_directory(path);
        return true;
    case placed::unreadable:
        // Root reads a file whatever its mode says.
        if (geteuid() == 0) return false;
        fs::copy_file(bad_input_fixture(good_file), path);
        fs::permissions(path, fs::perms::none);
        return true;
    }
    return false;
}

// The listings are created only once both files are read.
void expect_no_listing_file(const scratch_directory& dir) {
    for (const std::string& name : listing_file_names)
        EXPECT_FALSE(fs::exists(dir.path() / name)) << name << " was created";
}

// Which prompt the bad file is typed at. The candidate file is read before
// the listings are created, so its refusal leaves no listing behind, as the
// map file's does.
enum class role { map_file, candidate_file };

void PrintTo(role as, std::ostream* os) { *os << (as == role::map_file ? "map file" : "candidate file"); }
void PrintTo(const bad_input& row, std::ostream* os) { *os << row.name; }

class bad_input_run : public ::testing::TestWithParam<std::tuple<role, bad_input>> {};

TEST_P(bad_input_run, is_refused_with_one_line_naming_the_file_and_creates_no_listing) {
    const auto& [as, row] = GetParam();
    scratch_directory dir;
    if (!place(dir, row)) GTEST_SKIP() << "root reads a file whatever its mode says";
    dir.copy_in(bad_input_fixture(good_file));
    const bool as_map = as == role::map_file;
    const std::string typed = as_map ? std::string(row.name) + "\n" + good_file + "\n"
                                     : std::string(good_file) + "\n" + row.name + "\n";
    const run_result run = run_fdmatch(dir, typed);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, (as_map ? map_prompt : map_prompt + can_prompt) + row.message + "\n");
    EXPECT_EQ(run.err, "");
    expect_no_listing_file(dir);
}

std::string case_name(const ::testing::TestParamInfo<bad_input_run::ParamType>& info) {
    std::string name = std::string(std::get<0>(info.param) == role::map_file ? "map_" : "candidates_") +
                       std::get<1>(info.param).name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(every_bad_file_in_either_role, bad_input_run,
                         ::testing::Combine(::testing::Values(role::map_file, role::candidate_file),
                                            ::testing::ValuesIn(bad_inputs)),
                         case_name);

// Cut at any fixed length, the rest of the long line would be read as the
// next point line and refused; read whole, the file is the square itself.
TEST(bad_input, a_point_line_with_100_kB_of_trailing_text_is_read_whole) {
    const std::string long_file = "point_line_with_long_trailing_text.txt";
    scratch_directory plain;
    plain.copy_in(bad_input_fixture(good_file));
    const run_result expected = run_fdmatch(plain, std::string(good_file) + "\n" + good_file + "\n");
    scratch_directory dir;
    dir.copy_in(bad_input_fixture(good_file));
    dir.copy_in(bad_input_fixture(long_file));
    const run_result run = run_fdmatch(dir, long_file + "\n" + good_file + "\n");

    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected.out);
    for (const std::string& name : listing_file_names)
        EXPECT_EQ(read_file(dir.path() / name), read_file(plain.path() / name)) << name;
}


}  // namespace
