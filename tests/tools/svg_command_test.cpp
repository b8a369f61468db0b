// fdmatch-tools svg: a picture that parses as XML and shows every map
// polygon with its best candidate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
            for (const char* layout : {"in-place", "grid"}) {
                dir.write("map.txt", e.map);
                const std::string picture = "picture" + std::to_string(pictures++) + ".svg";
                const run_result r =
                    tools(dir, {"svg", "map.txt", "unit_square.txt", "--fit", fit, "--layout", layout, "-o", picture});
                const std::string label = std::string(e.what) + ", " + fit + ", " + layout;
                ASSERT_EQ(r.exit_status, 0) << label << ": " << r.err;
                const std::string svg = dir.read(picture);
                EXPECT_EQ(count_of(svg, "<path id=\"map-"), 1) << label;
                expect_drawable_numbers(svg, label);
            }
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

TEST(svg_command, labels_carry_the_ids_of_the_id_field_in_either_layout) {
    scratch_directory dir;
    dir.copy_in(fixture("formats/three_outlines.geojson"), "three.geojson");
    dir.copy_in(tools_fixture("gis/three_outlines.txt"), "three.txt");
    for (const char* layout : {"in-place", "grid"}) {
        const run_result r = tools(dir, {"svg", "three.geojson", "three.geojson", "--id-field", "name",
                                         "--layout", layout});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        for (const char* id : {"square", "kite", "notch"}) {
            EXPECT_NE(r.out.find(std::string(">map ") + id + "</text>"), std::string::npos) << layout << " " << id;
            EXPECT_NE(r.out.find(std::string(">cand ") + id), std::string::npos) << layout << " " << id;
        }
    }
    // The map's ids from its field, the candidates' (polygon text) their
    // indexes.
    const run_result sides =
        tools(dir, {"svg", "three.geojson", "three.txt", "--map-id-field", "name", "--layout", "grid"});
    ASSERT_EQ(sides.exit_status, 0) << sides.err;
    EXPECT_NE(sides.out.find(">map kite</text>"), std::string::npos);
    EXPECT_NE(sides.out.find(">cand 1</text>"), std::string::npos);
}

// Long ids, ids of many-byte characters and of markup: each label is cut
// to fit, and every label's box (at 0.6 em a character) lies inside its
// cell, which is clipped to itself.
TEST(svg_command, grid_labels_stay_inside_their_cells) {
    if (!have_python()) GTEST_SKIP() << "python3 parses the SVG";
    scratch_directory dir;
    const std::string long_id(300, 'W');
    const std::vector<std::string> ids = {long_id, "<&>\"' markup", std::string(120, 'x') + "\xC3\xA9\xE2\x82\xAC",
                                          "short"};
    std::string json = "{\"type\": \"FeatureCollection\", \"features\": [";
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::string quoted;
        for (const char c : ids[k]) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        const double s = 1.0 + k;
        json += std::string(k ? "," : "") + "{\"type\": \"Feature\", \"properties\": {\"name\": \"" + quoted +
                "\"}, \"geometry\": {\"type\": \"Polygon\", \"coordinates\": [[[0, 0], [" + std::to_string(3 * s) +
                ", 0], [" + std::to_string(s) + ", " + std::to_string(2 * s) + "], [0, " + std::to_string(s) +
                "], [0, 0]]]}}";
    }
    dir.write("long_ids.geojson", json + "]}");
    const run_result r = tools(dir, {"svg", "long_ids.geojson", "long_ids.geojson", "--id-field", "name",
                                     "--layout", "grid", "-o", "grid.svg"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    dir.write("check.py",
              "import xml.dom.minidom\n"
              "d = xml.dom.minidom.parse('grid.svg')\n"
              "cells = [g for g in d.getElementsByTagName('g') if g.getAttribute('id').startswith('cell-')]\n"
              "assert len(cells) == 4, len(cells)\n"
              "boxes = []\n"
              "for g in cells:\n"
              "    assert g.getAttribute('clip-path') == 'url(#clip-%s)' % g.getAttribute('id')[5:]\n"
              "    rect = [e for e in g.getElementsByTagName('rect') if e.getAttribute('class') == 'cell'][0]\n"
              "    x0, y0 = float(rect.getAttribute('x')), float(rect.getAttribute('y'))\n"
              "    x1, y1 = x0 + float(rect.getAttribute('width')), y0 + float(rect.getAttribute('height'))\n"
              "    boxes.append((x0, y0, x1, y1))\n"
              "    texts = g.getElementsByTagName('text')\n"
              "    assert len(texts) == 3\n"
              "    for t in texts:\n"
              "        s = t.firstChild.data\n"
              "        size = float(t.parentNode.getAttribute('font-size'))\n"
              "        w = len(s) * 0.6 * size\n"
              "        x, y = float(t.getAttribute('x')), float(t.getAttribute('y'))\n"
              "        assert x0 <= x - w / 2 and x + w / 2 <= x1, (s, x, w, x0, x1)\n"
              "        assert y0 <= y - size and y + 0.25 * size <= y1, (s, y, y0, y1)\n"
              "for i, a in enumerate(boxes):\n"
              "    for b in boxes[i + 1:]:\n"
              "        assert a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1], (a, b)\n"
              "labels = [t.firstChild.data for t in d.getElementsByTagName('text')]\n"
              "assert any(l.startswith('map WWW') and l.endswith('\\u2026') for l in labels), labels\n"
              "assert 'map <&>\"\\' markup' in labels, labels\n"
              "assert 'map short' in labels and 'cand short' in labels, labels\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

}  // namespace

// The islands of the example come in a GeoPackage whose rings wind either
// way: the grid must still pair each map island with the candidate its
// builder made from it (its `truth` field).
TEST(svg_command, grid_pairs_every_island_with_its_candidate_whichever_way_it_winds) {
    const fs::path islands = fixture("../../examples/islands");
    scratch_directory dir;
    for (const char* name : {"islands_map.geojson", "islands_candidates.gpkg"}) dir.copy_in(islands / name);
    const run_result run = tools(dir, {"svg", "islands_map.geojson", "islands_candidates.gpkg", "--layout", "grid",
                                       "--map-id-field", "code", "--candidate-id-field", "label", "-o", "islands.svg"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string svg = dir.read("islands.svg");
    const char* const truth[][2] = {{"MG", "c01"}, {"TW", "c02"}, {"LK", "c03"}, {"CY", "c04"},
                                    {"PR", "c05"}, {"CU", "c06"}, {"IS", "c07"}, {"BB", "c08"},
                                    {"JM", "c09"}, {"TT", "c10"}, {"MT", "c11"}, {"MU", "c12"}};
    for (const auto& [map, candidate] : truth) {
        const std::string map_label = std::string(">map ") + map + "</text>";
        const std::size_t at = svg.find(map_label);
        ASSERT_NE(at, std::string::npos) << map;
        const std::size_t next = svg.find("<text", at + map_label.size());
        ASSERT_NE(next, std::string::npos) << map;
        const std::size_t end = svg.find("</text>", next);
        EXPECT_NE(svg.substr(next, end - next).find(std::string(">cand ") + candidate), std::string::npos)
            << map << " drawn with " << svg.substr(next, end - next);
    }
}
