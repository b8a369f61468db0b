// The strict reading of polygon text, as fdmatch-tools reads it: what it
// refuses beyond fdmatch's lenient reading, and that fdmatch's own reading
// stays lenient.
#include <gtest/gtest.h>

#include <string>

#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

// Puts fixture files through both readers, read_polygon_file and load_polygons, and compares the
// outcomes. Each file in the refusal table must make the strict reader throw an fdmatch_error with
// one exact message, while a flag in its row says whether the lenient reader takes it. The
// remaining tests give the strict reader files it must accept, and hold one file's counts and
// coordinates against the lenient reader's.
const std::string strict = std::string(FDMATCH_FIXTURES) + "/tools/strict/";

struct strict_refusal {
    const char* fixture;
    const char* what;     // after "error in map file PATH "
    bool fdmatch_reads;   // whether fdmatch's lenient reader takes the file
};

TEST(strict_polygon_reading, refuses_what_is_no_polygon_file_naming_the_role_file_and_line) {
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
    // One list serves all rows: only whether load_polygons throws is looked at, so what an earlier
    // row left in it doesn't matter.
    const auto lenient = new_polylist();
    for (const strict_refusal& r : refusals) {
        const std::string path = strict + r.fixture;
        try {
            read_polygon_file(path, "map file");
            // Reached only when nothing was thrown. ADD_FAILURE, unlike FAIL, doesn't leave the
            // test, so the lenient check below and the other rows still run.
            ADD_FAILURE() << r.fixture << ": not refused";
        } catch (const fdmatch_error& e) {
            EXPECT_EQ(e.what(), "error in map file " + path + " " + r.what + "\n") << r.fixture;
            EXPECT_EQ(e.exit_status(), 1) << r.fixture;
        }
        bool read = true;
        try {
            load_polygons(*lenient, path.c_str());
        } catch (const fdmatch_error&) {
            read = false;
        }
        // Checked in both directions: the lenient reader fails its row by refusing '2.5' as a
        // polygon count just as it does by taking '1,2'.
        EXPECT_EQ(read, r.fdmatch_reads) << r.fixture << ": fdmatch's reader changed";
    }
}

TEST(strict_polygon_reading, takes_blank_lines_after_the_last_polygon_and_blanks_around_counts) {
    const char* const accepted[] = {"blank_lines_after_last_polygon.txt", "counts_with_blanks_sign_and_cr.txt"};
    for (const char* fixture : accepted) {
        const polylist_ptr list = read_polygon_file(strict + fixture, "candidate file");
        // The counts are asserted, not expected, because the lines below index polygon 0 and its
        // second point.
        ASSERT_EQ(list->num_poly, 1) << fixture;
        ASSERT_EQ(list->list[0].num_points, 2) << fixture;
        EXPECT_EQ(list->list[0].points[1].x, 1.0) << fixture;
        EXPECT_EQ(list->list[0].points[1].z, 1.0) << fixture;
    }
}

TEST(strict_polygon_reading, reads_the_very_numbers_fdmatch_reads) {
    const std::string path = std::string(FDMATCH_FIXTURES) + "/tools/l_shape_and_pentagon.txt";
    const polylist_ptr strict_list = read_polygon_file(path, "map file");
    const auto lenient = new_polylist();
    load_polygons(*lenient, path.c_str());
    // The loops index both lists by the lenient counts, so the counts must agree before points are
    // compared.
    ASSERT_EQ(strict_list->num_poly, lenient->num_poly);
    for (int i = 0; i < lenient->num_poly; ++i) {
        ASSERT_EQ(strict_list->list[i].num_points, lenient->list[i].num_points);
        for (int k = 0; k < lenient->list[i].num_points; ++k) {
            // Exact comparison, with no tolerance: a conversion that rounds the last bit
            // differently fails.
            EXPECT_EQ(strict_list->list[i].points[k].x, lenient->list[i].points[k].x);
            EXPECT_EQ(strict_list->list[i].points[k].y, lenient->list[i].points[k].y);
        }
    }
}

}  // namespace
