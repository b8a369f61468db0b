// fdmatch-tools dxf, run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

std::string vertex(const char* x, const char* y, const char* z) {
    return std::string("VERTEX\n  8\n0\n 10\n") + x + "\n 20\n" + y + "\n 30\n" + z + "\n 70\n    32\n  0\n";
}

const std::string header =
    "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n     1\n"
    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n     8\n  0\n";
const std::string tail = "SEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n";

TEST(dxf_command, writes_the_polygon_as_read_with_z_one) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("square_and_triangle.txt"));
    const run_result r = tools(dir, {"dxf", "square_and_triangle.txt", "--index", "1"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, header + vertex("0.000000", "0.000000", "1.000000") +
                         vertex("3.000000", "0.000000", "1.000000") +
                         vertex("0.000000", "4.000000", "1.000000") +
                         vertex("0.000000", "0.000000", "1.000000") + tail);
}

TEST(dxf_command, resampled_polygon_has_256_vertices_closed_on_its_first) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    const run_result r = tools(dir, {"dxf", "unit_square.txt", "--resampled", "-o", "square.dxf"});
    ASSERT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = split(dir.read("square.dxf"), '\n');
    ASSERT_EQ(lines.size(), 19u + 12u * 256u + 7u);
    // Sample 1 lies 4 / 256 along the first side; sample 64 ends it.
    EXPECT_EQ(lines[19 + 12 + 4], "0.015625");
    EXPECT_EQ(lines[19 + 12 * 64 + 4], "1.000000");
    // At a step of 4 / 256, sample 255 would lie at (0, 0.015625) on the last side; the first
    // point (0, 0) is expected instead, which closes the outline.
    EXPECT_EQ(lines[19 + 12 * 255 + 4], "0.000000");
    EXPECT_EQ(lines[19 + 12 * 255 + 6], "0.000000");
}

TEST(dxf_command, refuses_a_polygon_the_file_does_not_hold) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    const run_result r = tools(dir, {"dxf", "unit_square.txt", "--index", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "unit_square.txt holds 1 polygons: there is no polygon 1\n");
    // An index that is no number is a usage error with status 2, while a number past the last
    // polygon is an input error with status 1.
    const run_result usage = tools(dir, {"dxf", "unit_square.txt", "--index", "one"});
    EXPECT_EQ(usage.exit_status, 2);
}

}  // namespace
