// fdmatch-tools svg: a picture that parses as XML and shows every map
// polygon with its best candidate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(svg_command, draws_every_map_polygon_and_its_best_candidate_as_valid_xml) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    dir.copy_in(tools_fixture("transform/three_candidates_of_two_maps.txt"));
    ASSERT_EQ(tools(dir, {"generate", "l_shape_and_pentagon.txt", "three_candidates_of_two_maps.txt",
                          "-o", "candidates & more.txt"}).exit_status, 0);
    const run_result r = tools(dir, {"svg", "l_shape_and_pentagon.txt", "candidates & more.txt",
                                     "--fit", "robust", "-o", "picture.svg"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    const std::string svg = dir.read("picture.svg");
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
    EXPECT_EQ(count_of(svg, "<path id=\"map-"), 2);
    EXPECT_EQ(count_of(svg, "<path id=\"candidate-on-map-"), 2);
    EXPECT_NE(svg.find(">map 1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">cand 2, residual 0.000000</text>"), std::string::npos);
    EXPECT_NE(svg.find("candidates &amp; more.txt"), std::string::npos);
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 parses the XML";
    dir.write("check.py",
              "import xml.dom.minidom\n"
              "d = xml.dom.minidom.parse('picture.svg')\n"
              "assert d.documentElement.tagName == 'svg'\n"
              "assert d.documentElement.getAttribute('version') == '1.1'\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

bool have_python() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Every number of the picture's attributes, which must all be finite and
// of a size a viewer can draw.
void expect_drawable_numbers(const std::string& svg, const std::string& label) {
    EXPECT_EQ(svg.find("inf"), std::string::npos) << label;
    EXPECT_EQ(svg.find("nan"), std::string::npos) << label;
    for (std::size_t at = svg.find('"'); at != std::string::npos; at = svg.find('"', at + 1)) {
        const char c = svg[at + 1];
        if (!(c == '-' || (c >= '0' && c <= '9'))) continue;
        const double value = std::strtod(svg.c_str() + at + 1, nullptr);
        EXPECT_LT(std::fabs(value), 1e7) << label << ": " << svg.substr(at, 40);
    }
}

std::string square_file(double side, double offset) {
    char text[400];
    std::snprintf(text, sizeof text, "1\n5\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n",
                  offset, offset, offset + side, offset, offset + side, offset + side, offset, offset + side,
                  offset, offset);
    return text;
}

TEST(svg_command, draws_any_extent_with_finite_numbers_as_valid_xml) {
    struct extent {
        const char* what;
        std::string map;
    };
    const extent extents[] = {
        {"a square of side 1e-320", square_file(1e-320, 0)},
        {"a square of side 1e-300 away from 0", square_file(1e-300, 3e-300)},
        {"a square of side 1", square_file(1, 0)},
        {"a square of side 1e300", square_file(1e300, -1e300)},
        {"a square from -1e308 to 1e308", "1\n5\n-1e308 -1e308\n1e308 -1e308\n1e308 1e308\n-1e308 1e308\n-1e308 -1e308\n"},
        {"a single point", "1\n2\n5 5\n5 5\n"},
        {"a point at 1e308", "1\n2\n1e308 1e308\n1e308 1e308\n"},
    };
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    int pictures = 0;
    for (const extent& e : extents) {
        for (const char* fit : {"robust", "classic"}) {
            dir.write("map.txt", e.map);
            const std::string picture = "picture" + std::to_string(pictures++) + ".svg";
            const run_result r = tools(dir, {"svg", "map.txt", "unit_square.txt", "--fit", fit, "-o", picture});
            const std::string label = std::string(e.what) + ", " + fit;
            ASSERT_EQ(r.exit_status, 0) << label << ": " << r.err;
            const std::string svg = dir.read(picture);
            EXPECT_EQ(count_of(svg, "<path id=\"map-"), 1) << label;
            expect_drawable_numbers(svg, label);
        }
    }
    if (!have_python()) GTEST_SKIP() << "python3 parses the XML";
    dir.write("check.py",
              "import glob, xml.dom.minidom\n"
              "for name in glob.glob('picture*.svg'):\n"
              "    xml.dom.minidom.parse(name)\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

TEST(svg_command, escapes_any_file_name_into_valid_utf8_xml) {
    if (!have_python()) GTEST_SKIP() << "python3 parses the XML";
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const std::string name = "caf\xE9 <&> \"'\x01\xFF.txt";
    dir.write(name, dir.read("l_shape.txt"));
    const run_result r = tools(dir, {"svg", name, "l_shape.txt", "-o", "picture.svg"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    dir.write("check.py",
              "import xml.dom.minidom\n"
              "d = xml.dom.minidom.parse('picture.svg')\n"
              "t = d.getElementsByTagName('title')[0].firstChild.data\n"
              "assert t.startswith('l_shape.txt matched against caf\\ufffd <&> \"\\'\\ufffd\\ufffd.txt'), t\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

TEST(svg_command, robust_fit_is_the_default) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result r = tools(dir, {"svg", "l_shape.txt", "l_shape.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, tools(dir, {"svg", "l_shape.txt", "l_shape.txt", "--fit", "robust"}).out);
    EXPECT_NE(r.out.find(", residual "), std::string::npos);
}

TEST(svg_command, classic_fit_draws_too) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result r = tools(dir, {"svg", "l_shape.txt", "l_shape.txt", "--fit", "classic"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "<path id=\"candidate-on-map-"), 1);
    EXPECT_NE(r.out.find(", MSE "), std::string::npos);
}

}  // namespace
