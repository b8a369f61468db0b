// The policies of the polygon text reader: every policy reads a point line
// as fdmatch reads it; the strict reading, as fdmatch-tools reads, refuses
// what is no polygon file beyond fdmatch's lenient reading, and fdmatch's
// own reading stays lenient.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

const std::string strict = std::string(FDMATCH_FIXTURES) + "/tools/strict/";

struct file_closer {
    // Lets a unique_ptr close the stream, so reading_of does so on the normal return and after a
    // refusal alike.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct named_policy {
    const char* name;
    polygon_text_policy policy;
};

// fdmatch's, the tools' and the catalogue match's readings.
const named_policy policies[] = {
    {"lenient", LENIENT_POLICY},
    {"strict", STRICT_POLICY},
    {"stream", STREAM_POLICY},
};

// The points of `text` as `policy` reads them, or the refusal.
std::string reading_of(const std::string& text, polygon_text_policy policy) {
    // Declared before the line reader and the polygon reader that work on it, so it is destroyed
    // after both of them.
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    std::fwrite(text.data(), 1, text.size(), stream.get());
    std::rewind(stream.get());
    line_reader lines(stream.get());
    polygon_text_reader reader(lines, "map file t.txt", policy);
    try {
        std::string points;
        // The reader is driven in the order of the file: the polygon count, then for each polygon
        // its point count and exactly that many points, then finish(). Each call depends on the
        // lines taken by those before it.
        const long long polygons = reader.polygon_count();
        for (long long j = 0; j < polygons; ++j) {
            const long long count = reader.point_count();
            for (long long i = 0; i < count; ++i) {
                double x = 0.0;
                double y = 0.0;
                reader.point(x, y);
                char text_of_point[64];
                // %a writes a double exactly, so equal text means equal values, and a negative
                // zero shows as -0x0p+0. The longest finite value takes 24 characters, so two of
                // them with the brackets, the space and the NUL fit in 64.
                std::snprintf(text_of_point, sizeof text_of_point, "(%a %a)", x, y);
                points += text_of_point;
            }
        }
        // The one call made after the last point, and so the place where text behind the last
        // polygon can be refused. It comes before the return, so such a file yields the refusal
        // and not its points.
        reader.finish();
        return points;
    } catch (const fdmatch_error& e) {
        // Points read before the refusal are dropped; the result is either all the points or the
        // message alone.
        return e.what();
    }
}

struct point_line_case {
    const char* line;
    // A single expected string serves the three policies, as they may differ in counts and in how
    // a file ends but not in how these lines are read.
    const char* read;  // the points, or the refusal, alike in every policy
};

TEST(polygon_text_policy, every_policy_reads_a_point_line_as_fdmatch_reads_it) {
    const char* const fewer = "error in map file t.txt line 3: expected a point (two numbers), found fewer than two numbers\n";
    const point_line_case cases[] = {
        {"0 0 1", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)"},
        {"0 0 a remark after the point", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)"},
        {"  0\t0\r", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)"},
        {"+0e5 -0.", "(0x0p+0 -0x0p+0)(0x1p+0 0x1p+1)"},
        {"0x0p0 0 1", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)"},
        {"0,0", fewer},
        {"0", fewer},
        {"", fewer},
        {"zero zero", fewer},
    };
    for (const point_line_case& c : cases) {
        const std::string file = std::string("1\n2\n") + c.line + "\n1 2\n";
        for (const named_policy& p : policies)
            EXPECT_EQ(reading_of(file, p.policy), c.read) << "'" << c.line << "', " << p.name;
    }
}

struct count_case {
    const char* file;
    // The three results belong to policies[0], [1] and [2] in that order; unlimited is what the
    // stream policy gives.
    const char* lenient;  // what each policy makes of it
    const char* strict;
    const char* unlimited;
};

TEST(polygon_text_policy, counts_and_the_end_of_the_file_follow_the_policy) {
    const count_case cases[] = {
        {"1 polygon\n2\n0 0\n1 2\n", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)",
         "error in map file t.txt line 1: expected a polygon count from 0 to 40, found '1 polygon'\n",
         "error in map file t.txt line 1: expected a polygon count (a whole number of at least 0), found '1 polygon'\n"},
        {"1\n2\n0 0\n1 2\nmore\n", "(0x0p+0 0x0p+0)(0x1p+0 0x1p+1)",
         "error in map file t.txt line 5: text after the last polygon\n",
         "error in map file t.txt line 5: text after the last polygon\n"},
        {"41\n", "error in map file t.txt line 1: expected a polygon count from 0 to 40, found 41\n",
         "error in map file t.txt line 1: expected a polygon count from 0 to 40, found 41\n",
         "error in map file t.txt line 2: expected a point count (a whole number of at least 2), found the end of the file\n"},
        {"1\n-3\n", "error in map file t.txt line 2: expected a point count from 2 to 10000, found -3\n",
         "error in map file t.txt line 2: expected a point count from 2 to 10000, found -3\n",
         "error in map file t.txt line 2: expected a point count (a whole number of at least 2), found '-3'\n"},
        {"1\n2\ninf 0\n1 2\n", "(inf 0x0p+0)(0x1p+0 0x1p+1)", "(inf 0x0p+0)(0x1p+0 0x1p+1)",
         "error in map file t.txt line 3: expected a point (two finite numbers), found 'inf 0'\n"},
    };
    for (const count_case& c : cases) {
        // Picks the policies by position, so reordering that array would compare against the wrong
        // column.
        EXPECT_EQ(reading_of(c.file, policies[0].policy), c.lenient) << c.file;
        EXPECT_EQ(reading_of(c.file, policies[1].policy), c.strict) << c.file;
        EXPECT_EQ(reading_of(c.file, policies[2].policy), c.unlimited) << c.file;
    }
}

struct strict_refusal {
    const char* fixture;
    const char* what;     // after "error in map file PATH "
    // Keeps the two readings apart: a true here marks a file that the strict reader refuses and
    // the lenient one must go on accepting.
    bool fdmatch_reads;   // whether fdmatch's lenient reader takes the file
};

TEST(polygon_text_policy, refuses_what_is_no_polygon_file_naming_the_role_file_and_line) {
    // The strict reader wants the whole count line to be one number, where the lenient one takes
    // the leading integer: "2.5" counts as 2 and "0,0" as 0 polygons. In the messages a line that
    // is no whole number is quoted, while a whole number out of range stands bare, with all the
    // digits the file has.
    const strict_refusal refusals[] = {
        {"headerless_xy_csv.txt", "line 1: expected a polygon count from 0 to 40, found '1,2'", false},
        {"headed_xy_csv.txt", "line 1: expected a polygon count from 0 to 40, found 'x,y'", false},
        {"comma_pair_as_count.txt", "line 1: expected a polygon count from 0 to 40, found '0,0'", true},
        {"fractional_polygon_count.txt", "line 1: expected a polygon count from 0 to 40, found '2.5'", true},
        {"count_with_words.txt", "line 1: expected a polygon count from 0 to 40, found '1 polygon'", true},
        {"fractional_point_count.txt", "line 2: expected a point count from 2 to 10000, found '2.0'", true},
        {"blank_count_line.txt", "line 2: expected a point count from 2 to 10000, found a blank line", false},
        {"count_beyond_any_integer.txt",
         "line 1: expected a polygon count from 0 to 40, found 99999999999999999999999", false},
        {"text_after_last_polygon.txt", "line 6: text after the last polygon", true},
        {"points_after_zero_polygons.txt", "line 2: text after the last polygon", true},
    };
    // One list is reused for all fixtures; only whether the load throws matters, not what it
    // leaves behind.
    const auto lenient = new_polylist();
    for (const strict_refusal& r : refusals) {
        const std::string path = strict + r.fixture;
        try {
            read_polygon_file(path, "map file");
            ADD_FAILURE() << r.fixture << ": not refused";
        } catch (const fdmatch_error& e) {
            // The role passed as the second argument, "map file", opens the message, followed by
            // the path and the line.
            EXPECT_EQ(e.what(), "error in map file " + path + " " + r.what + "\n") << r.fixture;
            EXPECT_EQ(e.exit_status(), 1) << r.fixture;
        }
        // Stays true unless the lenient load throws, so the flag can be compared with
        // fdmatch_reads in both directions.
        bool read = true;
        try {
            load_polygons(*lenient, path.c_str());
        } catch (const fdmatch_error&) {
            read = false;
        }
        EXPECT_EQ(read, r.fdmatch_reads) << r.fixture << ": fdmatch's reader changed";
    }
}

TEST(polygon_text_policy, takes_blank_lines_after_the_last_polygon_and_blanks_around_counts) {
    const char* const accepted[] = {"blank_lines_after_last_polygon.txt", "counts_with_blanks_sign_and_cr.txt"};
    for (const char* fixture : accepted) {
        // The role given here would only show in a refusal. A throw is not caught, so GoogleTest
        // reports it as a failure of this test.
        const polylist_ptr list = read_polygon_file(strict + fixture, "candidate file");
        ASSERT_EQ(list->num_poly, 1) << fixture;
        ASSERT_EQ(list->list[0].num_points, 2) << fixture;
        EXPECT_EQ(list->list[0].points[1].x, 1.0) << fixture;
        // The strict reader has to fill in z as 1 as well, since the file holds only x and y.
        EXPECT_EQ(list->list[0].points[1].z, 1.0) << fixture;
    }
}

TEST(polygon_text_policy, reads_the_very_numbers_fdmatch_reads) {
    const std::string path = std::string(FDMATCH_FIXTURES) + "/tools/l_shape_and_pentagon.txt";
    const polylist_ptr strict_list = read_polygon_file(path, "map file");
    const auto lenient = new_polylist();
    load_polygons(*lenient, path.c_str());
    // The counts are asserted equal first, so the loops, bounded by the lenient list, index only
    // points that both lists hold.
    ASSERT_EQ(strict_list->num_poly, lenient->num_poly);
    for (int i = 0; i < lenient->num_poly; ++i) {
        ASSERT_EQ(strict_list->list[i].num_points, lenient->list[i].num_points);
        for (int k = 0; k < lenient->list[i].num_points; ++k) {
            // Exact equality is intended: both readers have to turn the same text into the same
            // double, without any tolerance.
            EXPECT_EQ(strict_list->list[i].points[k].x, lenient->list[i].points[k].x);
            EXPECT_EQ(strict_list->list[i].points[k].y, lenient->list[i].points[k].y);
        }
    }
}

}  // namespace
