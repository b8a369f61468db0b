// The polygon file reader: what well-formed files load as, and the line on
// which each malformed or truncated file is refused.
#include "polygon/polygon_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "common/scratch_polygon_lists.h"

using namespace fdmatch;

namespace {

std::string fixture(const std::string& name) { return std::string(FDMATCH_FIXTURES) + "/reader/" + name; }

// Every file is read on one thread, and on several in windows of a few
// bytes, so that lines straddle windows and every anomaly the windowed load
// hands back to the serial reader is met.
struct read_mode {
    // Becomes part of a GoogleTest parameter name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // The number of threads, then the window size in bytes.
    load_options options;
};

// Both suites below combine their fixtures with each of these modes: 12 good files give 48 tests
// and 15 refused ones give 60. A mode added here is picked up by them and by the loops over
// read_modes at the end.
const read_mode read_modes[] = {
    {"on_one_thread", {1, DEFAULT_LOAD_WINDOW}},
    {"on_four_threads", {4, DEFAULT_LOAD_WINDOW}},
    {"on_four_threads_in_64_byte_windows", {4, 64}},
    {"on_two_threads_in_9_byte_windows", {2, 9}},
};

// Test cases are named after their fixture file, without ".txt", and the
// way it is read.
template <typename Case>
std::string fixture_case_name(
    const ::testing::TestParamInfo<std::tuple<Case, read_mode>>& case_info) {
    // Dropping four characters removes ".txt": "two_polygons.txt" read on one thread becomes
    // "two_polygons_on_one_thread". A fixture name therefore needs a four-character extension, and
    // no other punctuation, since a dot is not allowed in a test name.
    const std::string name = std::get<0>(case_info.param).name;
    return name.substr(0, name.size() - 4) + "_" + std::get<1>(case_info.param).name;
}

struct xy {
    double x;
    double y;
};

struct good_file {
    const char* name;
    std::vector<std::vector<xy>> polygons;
};

// Has to stay above good_files, which copies the value when it is initialised at run time; within
// one file that happens in the order of definition. The digits go far beyond what a double can
// hold, so the reader must round the long number as strtod does.
const double long_x = std::strtod(
    "1234.56789012345678901234567890123456789012345678901234567890123456789", nullptr);

// Regression (long lines): a line longer than 79 characters was cut, and its
// rest taken as the next line.
const good_file good_files[] = {
    {"square_side_10.txt", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
    {"two_point_segment.txt", {{{100, 50}, {612, 50}}}},
    {"point_line_with_three_numbers.txt", {{{3, 4}, {6, 7}}}},
    {"point_count_followed_by_word.txt", {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}},
    {"counts_with_sign_and_blanks.txt", {{{0, 0}, {1, 0}, {0, 0}}}},
    {"crlf_line_ends.txt", {{{0, 0}, {2.5, -1}, {0, 0}}}},
    {"lines_after_last_point.txt", {{{0, 0}, {5, 5}}}},
    {"zero_polygons.txt", {}},
    {"point_lines_with_exponents_and_signs.txt", {{{1e-3, -3.5}, {12, 0.5}, {150, -0.0}}}},
    {"last_line_without_line_feed.txt", {{{0, 0}, {3, 4}}}},
    {"lines_longer_than_79_characters.txt", {{{long_x, 2.5}, {0, 7}}}},
    {"two_polygons.txt", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 5}, {5, 5}}}},
};

class reader_loads_good_file
    : public ::testing::TestWithParam<std::tuple<good_file, read_mode>> {};

// Loads into the global map_polygons, which keeps its contents from case to case, so the load
// itself has to set whatever is checked here.
TEST_P(reader_loads_good_file, with_the_declared_polygons_and_points) {
    const good_file& file = std::get<0>(GetParam());
    load_polygons(map_polygons, fixture(file.name).c_str(), std::get<1>(GetParam()).options);
    // The counts are asserted, not just expected, so that the loops below do not go on to compare
    // points the file did not supply.
    ASSERT_EQ(map_polygons.num_poly, static_cast<int>(file.polygons.size()));
    for (std::size_t j = 0; j < file.polygons.size(); ++j) {
        const poly_type& polygon = map_polygons.list[j];
        ASSERT_EQ(polygon.num_points, static_cast<int>(file.polygons[j].size())) << "polygon " << j;
        for (std::size_t i = 0; i < file.polygons[j].size(); ++i) {
            const pt_type& p = polygon.points[i];
            // The comparison is exact, with no tolerance: the reader must produce the nearest
            // double, as the compiler does for the literals. It does not tell -0.0 from 0.0.
            EXPECT_EQ(p.x, file.polygons[j][i].x) << "polygon " << j << " point " << i;
            EXPECT_EQ(p.y, file.polygons[j][i].y) << "polygon " << j << " point " << i;
            // The file gives only x and y; the loader has to fill in z as 1 and distance as 0 for
            // each point.
            EXPECT_EQ(p.z, 1.0) << "polygon " << j << " point " << i;
            EXPECT_EQ(p.distance, 0.0) << "polygon " << j << " point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(fixtures, reader_loads_good_file,
                         ::testing::Combine(::testing::ValuesIn(good_files),
                                            ::testing::ValuesIn(read_modes)),
                         fixture_case_name<good_file>);

// These are the middle parts of the full message. The limits 10000 and 40 are spelled out as text,
// so a change to MAX_POINTS or MAX_POLYGONS has to be repeated here.
const char* const point_expected = "expected a point (two numbers), found ";
const char* const count_expected = "expected a point count from 2 to 10000, found ";
const char* const polygons_expected = "expected a polygon count from 0 to 40, found ";

struct refused_file {
    const char* name;
    int line;
    const char* expected;  // what the refused line should have held
    const char* what;      // and what it held
};

const refused_file refused_files[] = {
    {"empty_file.txt", 1, polygons_expected, "the end of the file"},
    {"truncated_point_list.txt", 5, point_expected, "the end of the file"},
    {"truncated_before_point_count.txt", 5, count_expected, "the end of the file"},
    {"count_line_without_number.txt", 1, polygons_expected, "no number"},
    {"point_count_line_without_number.txt", 2, count_expected, "no number"},
    {"blank_count_line.txt", 2, count_expected, "no number"},
    {"negative_polygon_count.txt", 1, polygons_expected, "-1"},
    {"negative_point_count.txt", 2, count_expected, "-4"},
    {"too_many_polygons.txt", 1, polygons_expected, "41"},
    {"too_many_points.txt", 2, count_expected, "10001"},
    {"single_point_polygon.txt", 2, count_expected, "1"},
    {"zero_point_polygon.txt", 2, count_expected, "0"},
    {"point_line_with_one_number.txt", 4, point_expected, "fewer than two numbers"},
    {"blank_point_line.txt", 4, point_expected, "fewer than two numbers"},
    {"point_line_with_comma.txt", 3, point_expected, "fewer than two numbers"},
};

// Regression (truncated files): the last line read was converted again for
// every line missing at the end, so a cut-off file was matched as if whole.
class reader_refuses_bad_file
    : public ::testing::TestWithParam<std::tuple<refused_file, read_mode>> {};

TEST_P(reader_refuses_bad_file, naming_the_file_the_line_and_what_was_expected) {
    const refused_file& file = std::get<0>(GetParam());
    const std::string path = fixture(file.name);
    try {
        load_polygons(map_polygons, path.c_str(), std::get<1>(GetParam()).options);
        FAIL() << file.name << " was loaded";
    } catch (const fdmatch_error& e) {
        EXPECT_EQ(std::string(e.what()), "error in polygon file " + path + " line " +
                                             std::to_string(file.line) + ": " +
                                             file.expected + file.what + "\n");
        EXPECT_EQ(e.exit_status(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(fixtures, reader_refuses_bad_file,
                         ::testing::Combine(::testing::ValuesIn(refused_files),
                                            ::testing::ValuesIn(read_modes)),
                         fixture_case_name<refused_file>);

TEST(polygon_reader, missing_file_is_refused_with_the_open_message) {
    try {
        // The path is relative and must not exist in the working directory of the test. The
        // options are left out, so this also goes through the defaults of load_polygons.
        load_polygons(can_polygons, "no/such/polygon_file.txt");
        FAIL() << "a missing file was loaded";
    } catch (const fdmatch_error& e) {
        EXPECT_STREQ(e.what(), "error opening map element file no/such/polygon_file.txt\n");
        EXPECT_EQ(e.exit_status(), 1);
    }
}

TEST(polygon_reader, shorter_file_leaves_earlier_polygons_in_storage_beyond_its_count) {
    // Polygon 4 is the last one under the old count of 5. After a file with two polygons it lies
    // outside the count but must keep its data, so code that walks the list has to stop at
    // num_poly and not look for emptied entries.
    can_polygons.num_poly = 5;
    can_polygons.list[4].num_points = 7;
    can_polygons.list[4].points[0] = pt_type{8.0, 9.0, 1.0, 0.0};
    load_polygons(can_polygons, fixture("two_polygons.txt").c_str());
    EXPECT_EQ(can_polygons.num_poly, 2);
    EXPECT_EQ(can_polygons.list[4].num_points, 7);
    EXPECT_EQ(can_polygons.list[4].points[0].x, 8.0);
}

// The caller owns the stream and must close it, which also deletes the temporary file. Without the
// rewind a load would start at the end of what was just written.
std::FILE* stream_of(const std::string& content) {
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    return f;
}

TEST(polygon_reader, loads_files_at_the_capacity_of_the_store) {
    std::string forty = "40\n";
    // Polygon j starts at x = j, so finding 39 in list[39] shows that the last slot was filled
    // with the right polygon. In the widest file point i is (i, -i), which makes the last y -9999.
    for (int j = 0; j < MAX_POLYGONS; ++j) forty += "2\n" + std::to_string(j) + " 0\n0 1\n";
    std::string widest = "1\n10000\n";
    for (int i = 0; i < MAX_POINTS; ++i) widest += std::to_string(i) + " " + std::to_string(-i) + "\n";
    for (const read_mode& mode : read_modes) {
        SCOPED_TRACE(mode.name);
        std::FILE* f = stream_of(forty);
        // load_polygons_from leaves the stream open; closing it stays with the test.
        load_polygons_from(map_polygons, f, "forty polygons", mode.options);
        std::fclose(f);
        ASSERT_EQ(map_polygons.num_poly, MAX_POLYGONS);
        EXPECT_EQ(map_polygons.list[39].points[0].x, 39.0);

        f = stream_of(widest);
        load_polygons_from(map_polygons, f, "ten thousand points", mode.options);
        std::fclose(f);
        ASSERT_EQ(map_polygons.num_poly, 1);
        ASSERT_EQ(map_polygons.list[0].num_points, MAX_POINTS);
        EXPECT_EQ(map_polygons.list[0].points[9999].y, -9999.0);
    }
}

// Guards against a source without line feeds (a device such as /dev/zero)
// taking all memory: such a line is refused once it passes the limit.
TEST(polygon_reader, refuses_a_line_longer_than_the_line_limit) {
    std::string endless = "1\n2\n0 0 ";
    endless.append(MAX_LINE_LENGTH, ' ');
    std::FILE* f = stream_of(endless);
    for (const read_mode& mode : read_modes) {
        SCOPED_TRACE(mode.name);
        // One stream serves all modes, and the load before has already read from it.
        std::rewind(f);
        try {
            load_polygons_from(map_polygons, f, "endless.txt", mode.options);
            // Records the failure without leaving the test, so the remaining modes still run and
            // the stream is closed at the end.
            ADD_FAILURE() << "an over-long line was accepted";
        } catch (const fdmatch_error& e) {
            EXPECT_STREQ(e.what(), ("error in polygon file endless.txt line 3: line longer than " +
                                    std::to_string(MAX_LINE_LENGTH) + " characters\n")
                                       .c_str());
        }
    }
    std::fclose(f);
}

}  // namespace
