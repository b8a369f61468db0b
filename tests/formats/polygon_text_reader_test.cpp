// Polygon text as the formats layer reads it (strict, no capacity, finite
// points): what well-formed files give, and the line and reason each
// malformed one is refused with.
#include "formats/polygon_text_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"

namespace {

using fdmatch::line_reader;
using fdmatch::fdmatch_error;
using fdmatch::point2;

std::string fixture(const std::string& name) {
    return std::string(FDMATCH_FIXTURES) + "/formats/text/" + name;
}

// Makes the test name from the fixture's file name, for either kind of case, as long as the case
// type has a name member.
template <typename Case>
std::string fixture_case_name(const ::testing::TestParamInfo<Case>& case_info) {
    const std::string name = case_info.param.name;
    // Cuts the four characters of ".txt", so "zero_polygons.txt" becomes zero_polygons. What is
    // left may hold only letters, digits and underscores, and must be unique within its suite, or
    // GoogleTest rejects the name.
    return name.substr(0, name.size() - 4);
}

// Lets a unique_ptr close the stream on every way out, also when the reader throws. The pointer
// doesn't call it for a null stream, so a failed open is harmless until it is tested.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::vector<std::vector<point2>> read_text(std::FILE* stream, const std::string& label) {
    line_reader lines(stream);
    std::vector<std::vector<point2>> polygons;
    fdmatch::read_polygon_text(lines, label, [&](std::size_t index, std::vector<point2>& points) {
        // Before the polygon is added, the size of the list is the index it should have: 0 for the
        // first, 1 for the second. A skipped, repeated or reordered polygon fails here.
        EXPECT_EQ(index, polygons.size());
        polygons.push_back(points);
    });
    return polygons;
}

std::vector<std::vector<point2>> read_fixture(const std::string& name) {
    // Binary mode keeps carriage returns in the data on every platform, so the CRLF fixture really
    // reaches the reader with them.
    std::unique_ptr<std::FILE, file_closer> stream(std::fopen(fixture(name).c_str(), "rb"));
    // A missing fixture throws a plain runtime_error, which the handlers for fdmatch_error below
    // don't take for a refusal by the reader.
    if (!stream) throw std::runtime_error("missing fixture " + name);
    return read_text(stream.get(), "map file " + name);
}

struct good_file {
    const char* name;
    std::vector<std::vector<point2>> polygons;
};

// The closed square keeps its fifth point: the text reader passes on a repeated first point and
// doesn't drop it. The -0.0 only shows that a zero was read, as it compares equal to 0.0. A count
// of zero is valid and gives an empty list.
const good_file good_files[] = {
    {"blank_lines_after_last_polygon.txt", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 5}, {6, 5}, {5, 6}}}},
    {"crlf_line_ends.txt", {{{0, 0}, {2.5, -1}, {0, 1}}}},
    {"counts_and_points_with_signs_blanks_exponents.txt", {{{1e-3, -3.5}, {12, 0.5}, {-150, -0.0}}}},
    {"square_closed_by_repeating_its_first_point.txt", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
    {"last_line_without_line_feed.txt", {{{0, 0}, {1, 0}, {0, 1}}}},
    {"zero_polygons.txt", {}},
    // A point line is read as fdmatch reads it: what follows two reals is
    // ignored.
    {"point_line_with_three_numbers.txt", {{{0, 0}, {1, 0}, {0, 1}}}},
};

class text_reader_reads_good_file : public ::testing::TestWithParam<good_file> {};

TEST_P(text_reader_reads_good_file, with_the_declared_polygons_and_points_as_written) {
    const good_file& file = GetParam();
    const auto polygons = read_fixture(file.name);
    // Both size checks are assertions because the loops index the two lists side by side.
    ASSERT_EQ(polygons.size(), file.polygons.size());
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        ASSERT_EQ(polygons[j].size(), file.polygons[j].size()) << "polygon " << j;
        for (std::size_t i = 0; i < polygons[j].size(); ++i) {
            // Compared exactly: a number such as 1e-3 must come out as the same double the
            // compiler makes of the literal.
            EXPECT_EQ(polygons[j][i].x, file.polygons[j][i].x) << "polygon " << j << " point " << i;
            EXPECT_EQ(polygons[j][i].y, file.polygons[j][i].y) << "polygon " << j << " point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(fixtures, text_reader_reads_good_file, ::testing::ValuesIn(good_files),
                         fixture_case_name<good_file>);

struct bad_file {
    const char* name;
    const char* message;  // after "error in map file NAME "
};

// Lines count from 1, and where the file ends too early the number is that of the line that should
// have come next. A polygon count may be 0, a point count must be at least 2. "inf" and 1e400,
// which is beyond the largest double of about 1.8e308, do count as numbers and are refused as not
// finite, which is a different reason from "fewer than two numbers".
const bad_file bad_files[] = {
    {"fractional_polygon_count.txt",
     "line 1: expected a polygon count (a whole number of at least 0), found '2.5'"},
    {"headerless_xy_csv.txt", "line 1: expected a polygon count (a whole number of at least 0), found '0,0'"},
    {"text_after_last_polygon.txt", "line 6: text after the last polygon"},
    {"point_count_followed_by_word.txt",
     "line 2: expected a point count (a whole number of at least 2), found '3 points'"},
    {"point_line_with_one_number.txt", "line 4: expected a point (two numbers), found fewer than two numbers"},
    {"point_line_with_decimal_comma.txt",
     "line 4: expected a point (two numbers), found fewer than two numbers"},
    {"infinite_coordinate.txt", "line 4: expected a point (two finite numbers), found 'inf 0'"},
    {"coordinate_beyond_double_range.txt", "line 4: expected a point (two finite numbers), found '1e400 0'"},
    {"truncated_point_list.txt", "line 8: expected a point (two numbers), found the end of the file"},
    {"point_count_of_one.txt", "line 2: expected a point count (a whole number of at least 2), found '1'"},
    {"negative_point_count.txt", "line 2: expected a point count (a whole number of at least 2), found '-3'"},
    {"blank_point_count.txt",
     "line 2: expected a point count (a whole number of at least 2), found a blank line"},
    {"ends_before_second_polygon.txt",
     "line 6: expected a point count (a whole number of at least 2), found the end of the file"},
};

class text_reader_refuses_bad_file : public ::testing::TestWithParam<bad_file> {};

TEST_P(text_reader_refuses_bad_file, with_one_line_naming_file_line_and_reason) {
    const bad_file& file = GetParam();
    try {
        read_fixture(file.name);
        // Reached only if nothing was thrown. FAIL returns from the test, so a file read without
        // complaint can't pass silently.
        FAIL() << "accepted";
    } catch (const fdmatch_error& e) {
        // The std::string on the right makes this a comparison of text, not of pointers. The whole
        // message is fixed, from the label passed in by read_fixture to the line feed at its end.
        EXPECT_EQ(e.what(), "error in map file " + std::string(file.name) + " " + file.message + "\n");
        EXPECT_EQ(e.exit_status(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(fixtures, text_reader_refuses_bad_file, ::testing::ValuesIn(bad_files),
                         fixture_case_name<bad_file>);

// The reader has no capacity limit: a polygon far beyond fdmatch's 10000
// points, and far more polygons than its 40, are read whole.
TEST(text_reader, reads_polygons_and_points_beyond_any_fixed_capacity) {
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    const int polygons = 100;
    const int big = 50000;
    // The header declares 100 polygons and gives the first 50000 points; the loop after it writes
    // the other 99 with two points each.
    std::fprintf(stream.get(), "%d\n%d\n", polygons, big);
    for (int i = 0; i < big; ++i) std::fprintf(stream.get(), "%d %d\n", i, -i);
    for (int j = 1; j < polygons; ++j) std::fprintf(stream.get(), "2\n%d 0\n0 %d\n", j, j);
    // Reading must start at the beginning, and C requires a repositioning between writing to a
    // stream and reading from it.
    std::rewind(stream.get());
    const auto read = read_text(stream.get(), "map file big");
    ASSERT_EQ(read.size(), static_cast<std::size_t>(polygons));
    ASSERT_EQ(read[0].size(), static_cast<std::size_t>(big));
    // Point i is (i, -i), so the last one must be (49999, -49999). Polygon j is (j, 0), (0, j), so
    // the last polygon ends with a y of 99. A lost or shifted line would show in these values.
    EXPECT_EQ(read[0][big - 1].x, big - 1);
    EXPECT_EQ(read[0][big - 1].y, -(big - 1));
    EXPECT_EQ(read[polygons - 1][1].y, polygons - 1);
}

// A huge declared count must not be taken as a size to reserve.
TEST(text_reader, refuses_a_vast_point_count_at_the_end_of_the_file_without_reserving_it) {
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    std::fputs("1\n18446744073709551615\n0 0\n", stream.get());
    std::rewind(stream.get());
    try {
        read_text(stream.get(), "map file vast");
        FAIL() << "accepted";
    } catch (const fdmatch_error& e) {
        EXPECT_STREQ(e.what(), "error in map file vast line 4: expected a point (two numbers), found the end of the file\n");
    }
}

struct start_case {
    const char* start;
    bool polygon_text;
};

TEST(polygon_text_recognition, goes_by_whether_the_first_line_begins_with_a_number) {
    // Only the start counts, not whether the reader would accept the file: "  -2" and "0,0" are
    // taken as polygon text and left for the reader to refuse. A byte order mark is skipped; its
    // literal is split so that the 1 isn't read as another hex digit of \xBF. A blank first line
    // or a lone minus sign is no number.
    const start_case cases[] = {
        {"3\n", true},           {"  -2\n", true},         {".5 1\n", true},
        {"0,0\n1,0\n", true},    {"\xEF\xBB\xBF" "1\n", true},
        {"{\"type\":", false},   {"<?xml", false},          {"WKT,name\n", false},
        {"SQLite format 3", false}, {"\n3\n", false},       {"x,y\n", false},
        {"fgb\x03", false},      {"-", false},
    };
    for (const start_case& c : cases)
        EXPECT_EQ(fdmatch::looks_like_polygon_text(c.start), c.polygon_text) << "'" << c.start << "'";
}

// DXF opens with a group code alone on its line, a number like a polygon
// count; what follows tells them apart. Polygon text refused for its second
// line stays polygon text, so the polygon reader names the fault.
TEST(polygon_text_recognition, takes_dxf_for_dxf_and_a_bad_second_line_for_polygon_text) {
    // A 0 followed by SECTION or EOF is DXF, and so is 999 followed by words, while 999 followed
    // by a number stays a polygon count. The first line must be a whole number alone: "2.5" and "0
    // 0" before SECTION remain polygon text. So does a first line with nothing after it.
    const start_case cases[] = {
        {"  0\nSECTION\n  2\nHEADER\n", false},
        {"  0\r\nSECTION\r\n", false},
        {"0\nEOF\n", false},
        {"999\nwritten by hand\n  0\nSECTION\n", false},
        {"999\n5\n0 0\n", true},
        {"1\n5\n0 0\n", true},
        {"1\n\n0 0\n", true},
        {"1\nfive\n0 0\n", true},
        {"1\nxjz/de=)gx\n", true},
        {"1\n", true},
        {"1", true},
        {"2.5\nSECTION\n", true},
        {"0 0\nSECTION\n", true},
        {"1\n  -5\n", true},
        {"\f\v1\n5\n", true},
        {"\r1\n5\n", true},
    };
    for (const start_case& c : cases)
        EXPECT_EQ(fdmatch::looks_like_polygon_text(c.start), c.polygon_text) << "'" << c.start << "'";
}

}  // namespace
