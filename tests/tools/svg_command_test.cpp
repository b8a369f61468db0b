// fdmatch-tools svg: a picture that parses as XML and shows every map
// polygon with its best candidate.
#include <gtest/gtest.h>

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

TEST(svg_command, classic_fit_draws_too) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result r = tools(dir, {"svg", "l_shape.txt", "l_shape.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(count_of(r.out, "<path id=\"candidate-on-map-"), 1);
    EXPECT_NE(r.out.find(", MSE "), std::string::npos);
}

}  // namespace
