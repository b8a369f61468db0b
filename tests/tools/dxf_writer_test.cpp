// The DXF polyline writer: line counts, exact texts and coordinate formats.
#include "tools/dxf_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/stream_capture.h"
#include "common/text_lines.h"

using namespace fdmatch;
using test_support::captured_output;

namespace {

// Captures what the DXF writer puts on a stream and checks it as text. dxf_of makes a whole
// drawing by calling header, vertices and tail in that order, while tests of a single group
// capture dxf_vertex alone. The line positions used below rest on 19 header lines, 12 lines per
// vertex and 7 tail lines.
std::string dxf_of(const pt_type* points, int n) {
    return captured_output([&](std::FILE* out) {
        dxf_header(out);
        for (int i = 0; i < n; ++i) dxf_vertex(out, points[i]);
        dxf_tail(out);
    });
}

const char* const header_lines =
    "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n     1\n"
    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n     8\n  0\n";
const char* const tail_lines = "SEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n";

TEST(dxf_writer, polygon_without_points_is_header_then_tail_in_26_lines) {
    // With a count of 0 the loop does not run and the null pointer is not read; 19 + 7 gives the
    // 26 lines.
    const std::string dxf = dxf_of(nullptr, 0);
    EXPECT_EQ(dxf, std::string(header_lines) + tail_lines);
    EXPECT_EQ(lines_of(dxf).size(), 26u);
}

TEST(dxf_writer, polygon_of_n_points_takes_19_plus_12n_plus_7_lines) {
    const pt_type points[5] = {{0, 0, 1, 0}, {10, 0, 1, 10}, {10, 10, 1, 20}, {0, 10, 1, 30}, {0, 0, 1, 40}};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(lines_of(dxf_of(points, n)).size(), 19u + 12u * n + 7u) << n;
}

TEST(dxf_writer, vertex_is_written_as_the_table_says) {
    const pt_type point{1.5, -0.25, 1.0, 99.0};
    const std::string vertex = captured_output([&](std::FILE* out) { dxf_vertex(out, point); });
    EXPECT_EQ(vertex,
              "VERTEX\n  8\n0\n 10\n1.500000\n 20\n-0.250000\n 30\n1.000000\n 70\n    32\n  0\n");
}

struct coordinate_case {
    double value;
    const char* text;
};

TEST(dxf_writer, coordinates_are_fixed_point_with_six_decimals_and_no_exponent) {
    // 1e-7 is less than half of the sixth decimal and rounds to zero; 1e20 is exactly
    // representable as a double, so its 21 digits come out exact.
    const coordinate_case cases[] = {
        {1.5, "1.500000"},          {-0.25, "-0.250000"},       {10000000.0, "10000000.000000"},
        {0.0, "0.000000"},          {1e-7, "0.000000"},         {-1234567.125, "-1234567.125000"},
        {1e20, "100000000000000000000.000000"},
    };
    for (const coordinate_case& c : cases) {
        const std::string vertex =
            captured_output([&](std::FILE* out) { dxf_vertex(out, pt_type{c.value, 0, 0, 0}); });
        EXPECT_EQ(lines_of(vertex)[4], c.text) << c.value;
    }
}

TEST(dxf_writer, point_as_read_carries_z_one_while_the_base_point_stays_zero) {
    const pt_type point{3, 4, 1.0, 0};
    const std::vector<std::string> lines = lines_of(dxf_of(&point, 1));
    EXPECT_EQ(lines[14], " 30");
    EXPECT_EQ(lines[15], "0.0");
    EXPECT_EQ(lines[19 + 7], " 30");
    EXPECT_EQ(lines[19 + 8], "1.000000");
}

TEST(dxf_writer, distance_of_a_point_is_not_written) {
    // The temporary array lives until the end of the full expression, so the pointer from data()
    // stays valid while dxf_of runs.
    const std::string a = dxf_of(std::array<pt_type, 1>{{{2, 3, 1, 0}}}.data(), 1);
    const std::string b = dxf_of(std::array<pt_type, 1>{{{2, 3, 1, 123.0}}}.data(), 1);
    EXPECT_EQ(a, b);
}

}  // namespace
