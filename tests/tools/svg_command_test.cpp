// fdmatch-tools svg: a picture that parses as XML and shows every map
// polygon with its best candidate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Runs the svg and match commands of fdmatch-tools in scratch directories and checks the pictures
// they write or the errors they give. A test copies or generates its input files, runs a command,
// requires its exit status, then searches the SVG text for path ids and labels. What a text search
// can't show, such as well-formed XML or labels inside their cells, goes to a small python3 script
// written into the same directory, whose exit status is the verdict. Without python3 the tests
// that need it are skipped, some of them only after their text checks have run.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after each hit, so occurrences that overlap would count
    // separately; the prefixes counted in these tests can't overlap themselves.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(svg_command, draws_every_map_polygon_and_its_best_candidate_as_valid_xml) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape_and_pentagon.txt"));
    dir.copy_in(tools_fixture("transform/three_candidates_of_two_maps.txt"));
    // The output name holds an ampersand and spaces. The picture quotes this name, so the
    // ampersand has to appear there as &amp;amp; or the XML would not parse.
    ASSERT_EQ(tools(dir, {"generate", "l_shape_and_pentagon.txt", "three_candidates_of_two_maps.txt",
                          "-o", "candidates & more.txt"}).exit_status, 0);
    const run_result r = tools(dir, {"svg", "l_shape_and_pentagon.txt", "candidates & more.txt",
                                     "--fit", "robust", "-o", "picture.svg"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    const std::string svg = dir.read("picture.svg");
    // With position 0, rfind can match only at the very start, so this is a prefix test: nothing
    // may come before the XML declaration.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
    EXPECT_EQ(count_of(svg, "<path id=\"map-"), 2);
    EXPECT_EQ(count_of(svg, "<path id=\"candidate-on-map-"), 2);
    EXPECT_NE(svg.find(">map 1</text>"), std::string::npos);
    // Candidate 2 has to be the best one for some map polygon, with a fit that is exact to the six
    // decimals printed.
    EXPECT_NE(svg.find(">cand 2, residual 0.000000</text>"), std::string::npos);
    EXPECT_NE(svg.find("candidates &amp; more.txt"), std::string::npos);
    // GTEST_SKIP returns from the test, so without python3 the text checks above still count and
    // only the parse is left out.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 parses the XML";
    // The parser raises on malformed XML and a failed assert raises too; either way python3 exits
    // with a status other than 0, which the last expectation sees.
    dir.write("check.py",
              "import xml.dom.minidom\n"
              "d = xml.dom.minidom.parse('picture.svg')\n"
              "assert d.documentElement.tagName == 'svg'\n"
              "assert d.documentElement.getAttribute('version') == '1.1'\n");
    // The script opens picture.svg by its relative name, so the shell must change into the scratch
    // directory first. A failed cd also gives a nonzero status.
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

// The shell built-in exits with 0 when python3 is on the PATH. Both output streams are discarded
// to keep the test log quiet.
bool have_python() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Every number of the picture's attributes, which must all be finite and
// of a size a viewer can draw.
void expect_drawable_numbers(const std::string& svg, const std::string& label) {
    // These two searches cover the whole picture, not just its attributes, so an input file name
    // or a label that contains these letters would fail as well.
    EXPECT_EQ(svg.find("inf"), std::string::npos) << label;
    EXPECT_EQ(svg.find("nan"), std::string::npos) << label;
    // The loop stops at closing quotes as well as opening ones. A closing quote is followed by a
    // space, a slash or a bracket, so the digit test below passes over it.
    for (std::size_t at = svg.find('"'); at != std::string::npos; at = svg.find('"', at + 1)) {
        // When the quote is the last character, at + 1 equals the size, where a const string
        // yields the null character, so the read is in range.
        const char c = svg[at + 1];
        if (!(c == '-' || (c >= '0' && c <= '9'))) continue;
        const double value = std::strtod(svg.c_str() + at + 1, nullptr);
        EXPECT_LT(std::fabs(value), 1e7) << label << ": " << svg.substr(at, 40);
    }
}

// Polygon text with one closed ring: a count of polygons, a count of vertices, then the vertices
// with the first repeated at the end. For side 1 and offset 0 that is 1, 5, then 0 0, 1 0, 1 1, 0
// 1, 0 0. Seventeen significant digits let each double be read back exactly, even one as small as
// 1e-320.
std::string square_file(double side, double offset) {
    // A double takes at most 24 characters in this format, so ten of them with separators and the
    // two counts need about 255 bytes.
    char text[400];
    std::snprintf(text, sizeof text, "1\n5\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n%.17g %.17g\n",
                  offset, offset, offset + side, offset, offset + side, offset + side, offset, offset + side,
                  offset, offset);
    return text;
}

// Draws seven extents with two fits and two layouts, 28 pictures in all. The extents are picked
// where a scale computed as picture size over map size would overflow or divide by zero.
TEST(svg_command, draws_any_extent_with_finite_numbers_as_valid_xml) {
    struct extent {
        const char* what;
        std::string map;
    };
    // 1e-320 is subnormal, so its reciprocal overflows to infinity. The square from -1e308 to
    // 1e308 is written out by hand because its side, 2e308, exceeds the largest double and can't
    // be passed to square_file. The two point maps have an extent of zero.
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
    // Numbers the pictures so that none overwrites another; the script at the end parses them all
    // in one go. The map file, in contrast, is rewritten on each round.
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
                // Even a map that shrinks to a point must keep its path in the picture.
                EXPECT_EQ(count_of(svg, "<path id=\"map-"), 1) << label;
                expect_drawable_numbers(svg, label);
            }
        }
    }
    if (!have_python()) GTEST_SKIP() << "python3 parses the XML";
    // The first picture that fails to parse ends the script with an error. This one check stands
    // for all the pictures, and the message of the parser tells where it stopped.
    dir.write("check.py",
              "import glob, xml.dom.minidom\n"
              "for name in glob.glob('picture*.svg'):\n"
              "    xml.dom.minidom.parse(name)\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

TEST(svg_command, escapes_any_file_name_into_valid_utf8_xml) {
    // The skip comes first here because the title can only be compared once a parser has undone
    // the escapes.
    if (!have_python()) GTEST_SKIP() << "python3 parses the XML";
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    // Each of the three odd bytes breaks a different rule: E9 opens a UTF-8 sequence that the
    // space after it doesn't continue, 01 is a control character XML 1.0 forbids even when
    // escaped, and FF never occurs in UTF-8.
    const std::string name = "caf\xE9 <&> \"'\x01\xFF.txt";
    dir.write(name, dir.read("l_shape.txt"));
    const run_result r = tools(dir, {"svg", name, "l_shape.txt", "-o", "picture.svg"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // The title names the candidate file first, then the map. Each bad byte must have become one
    // U+FFFD, while the markup characters and both kinds of quote must come back unchanged from
    // the parser.
    dir.write("check.py",
              "import xml.dom.minidom\n"
              "d = xml.dom.minidom.parse('picture.svg')\n"
              "t = d.getElementsByTagName('title')[0].firstChild.data\n"
              "assert t.startswith('l_shape.txt matched against caf\\ufffd <&> \"\\'\\ufffd\\ufffd.txt'), t\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py").c_str()), 0);
}

// Without -o the picture goes to standard output, so two whole pictures can be compared there.
// This also requires the same input to give the same bytes on each run.
TEST(svg_command, robust_fit_is_the_default) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result r = tools(dir, {"svg", "l_shape.txt", "l_shape.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, tools(dir, {"svg", "l_shape.txt", "l_shape.txt", "--fit", "robust"}).out);
    // The wording of the label tells the fits apart: robust prints a residual, classic an MSE.
    // Equal output alone would not show which fit both runs used.
    EXPECT_NE(r.out.find(", residual "), std::string::npos);
}

TEST(svg_command, classic_fit_draws_too) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("l_shape.txt"));
    const run_result r = tools(dir, {"svg", "l_shape.txt", "l_shape.txt", "--fit", "classic"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    // The L shape is matched against itself, so there is one map polygon and one candidate drawn
    // on it.
    EXPECT_EQ(count_of(r.out, "<path id=\"candidate-on-map-"), 1);
    EXPECT_NE(r.out.find(", MSE "), std::string::npos);
}

TEST(svg_command, labels_carry_the_ids_of_the_id_field_in_either_layout) {
    scratch_directory dir;
    dir.copy_in(fixture("formats/three_outlines.geojson"), "three.geojson");
    dir.copy_in(tools_fixture("gis/three_outlines.txt"), "three.txt");
    for (const char* layout : {"in-place", "grid"}) {
        // The same file serves as map and candidates, and --id-field names the id property for
        // both sides at once.
        const run_result r = tools(dir, {"svg", "three.geojson", "three.geojson", "--id-field", "name",
                                         "--layout", layout});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        for (const char* id : {"square", "kite", "notch"}) {
            EXPECT_NE(r.out.find(std::string(">map ") + id + "</text>"), std::string::npos) << layout << " " << id;
            // The closing tag is left out because a candidate's label may run on after its id, as
            // in "cand 2, residual 0.000000" above. A map label has to end right at the id.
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
    // The four ids are 300 wide letters, characters that need escaping in XML, a long run that
    // ends in a two-byte and a three-byte UTF-8 character, and a plain one that must be shown
    // whole.
    const std::vector<std::string> ids = {long_id, "<&>\"' markup", std::string(120, 'x') + "\xC3\xA9\xE2\x82\xAC",
                                          "short"};
    std::string json = "{\"type\": \"FeatureCollection\", \"features\": [";
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::string quoted;
        // Of the characters in these ids only the double quote needs a backslash inside a JSON
        // string. An id with a backslash or a control character would need more than this.
        for (const char c : ids[k]) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        // The four polygons are one outline at sizes 1 to 4. For k = 1, s is 2 and the ring runs 0
        // 0, 6 0, 2 4, 0 2 and back to 0 0.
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
    // Labels are taken as centred on x: at font size 10 a label of 20 characters counts as 120
    // wide and needs 60 on each side. Height runs from one font size above the baseline to a
    // quarter below it. Two cells are apart when they are separated on at least one axis. The long
    // id must end in an ellipsis, and the ids that fit must be unchanged.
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
    // The expected pairs, each a map island's code and the label of the candidate made from it.
    const char* const truth[][2] = {{"MG", "c01"}, {"TW", "c02"}, {"LK", "c03"}, {"CY", "c04"},
                                    {"PR", "c05"}, {"CU", "c06"}, {"IS", "c07"}, {"BB", "c08"},
                                    {"JM", "c09"}, {"TT", "c10"}, {"MT", "c11"}, {"MU", "c12"}};
    for (const auto& [map, candidate] : truth) {
        const std::string map_label = std::string(">map ") + map + "</text>";
        // The map's label is the anchor. The next text element after it must be the candidate of
        // the same cell, so the check depends on the two labels being written in that order.
        const std::size_t at = svg.find(map_label);
        ASSERT_NE(at, std::string::npos) << map;
        const std::size_t next = svg.find("<text", at + map_label.size());
        ASSERT_NE(next, std::string::npos) << map;
        const std::size_t end = svg.find("</text>", next);
        // The closing tag is not part of the search, so text may follow the id. The labels c01 to
        // c12 have equal length, so none can pass as the start of another.
        EXPECT_NE(svg.substr(next, end - next).find(std::string(">cand ") + candidate), std::string::npos)
            << map << " drawn with " << svg.substr(next, end - next);
    }
}

namespace {

// 45 irregular polygons, each of its own vertex count and radii, and the
// candidates made of them: doubled, turned by 0.3 radians, moved, and
// listed in the opposite order. More than the 40 the fits hold.
constexpr int many_pairs = 45;

// Both calls build the same polygons in the same order from the same seed; the moved call then
// transforms each one and lists them backwards. Map shape s is therefore candidate 44 - s, and
// every pair has an exact fit up to rounding.
std::string many_shapes(bool moved) {
    std::string text = std::to_string(many_pairs) + "\n";
    // The seed must start afresh on each call and advance once per vertex in both modes, or the
    // candidates would no longer be copies of the map shapes.
    unsigned seed = 12345;
    std::vector<std::string> shapes(many_pairs);
    for (int s = 0; s < many_pairs; ++s) {
        // Vertex counts cycle from 5 to 10: shape 0 has 5, shape 5 has 10 and shape 6 has 5 again.
        const int n = 5 + s % 6;
        std::string shape = std::to_string(n) + "\n";
        for (int k = 0; k < n; ++k) {
            // Unsigned arithmetic wraps on overflow by definition, so the sequence is the same
            // wherever unsigned has 32 bits.
            seed = seed * 1103515245u + 12345u;
            // The remainder is taken in integers before the division, which gives steps of 0.01
            // and a radius from 10 to 19.99.
            const double radius = 10 + (seed >> 16) % 1000 / 100.0;
            const double angle = 2 * 3.141592653589793 * k / n;
            // Centres lie 40 apart and no radius reaches 20, so neighbouring shapes can't touch.
            double x = radius * std::cos(angle) + 40 * s;
            double y = radius * std::sin(angle);
            if (moved) {
                // A rotation by 0.3 scaled by 2, then a shift by 100 and -50. The centre of shape
                // 1, at 40 0, goes to about 176.43 -26.36.
                const double c = 2 * std::cos(0.3), d = 2 * std::sin(0.3);
                // Both new coordinates are computed from the old x and y before either is
                // overwritten.
                const double mx = c * x - d * y + 100, my = d * x + c * y - 50;
                x = mx;
                y = my;
            }
            char point[80];
            std::snprintf(point, sizeof point, "%.17g %.17g\n", x, y);
            shape += point;
        }
        // The moved shapes fill the slots from the far end: shape 0 goes to slot 44 and shape 44
        // to slot 0. They are joined only after the loop, when all slots are filled.
        shapes[static_cast<std::size_t>(moved ? many_pairs - 1 - s : s)] = shape;
    }
    for (const std::string& shape : shapes) text += shape;
    return text;
}

// The checks every match picture must pass: valid XML, one cell per matched
// row of the table, each cell's labels inside its box, the candidate drawn
// on its map shape (the copies are exact, so each carried vertex lies on a
// map vertex to the pixel's hundredth), no two cells overlapping.
const char* const match_picture_check =
    "import csv, sys, xml.dom.minidom\n"
    "d = xml.dom.minidom.parse(sys.argv[1])\n"
    "rows = [r for r in csv.DictReader(open(sys.argv[2])) if r['map'] != '']\n"
    "cells = [g for g in d.getElementsByTagName('g') if g.getAttribute('id').startswith('cell-')]\n"
    "assert len(cells) == len(rows) == int(sys.argv[3]), (len(cells), len(rows))\n"
    "boxes = []\n"
    "for g, row in zip(cells, rows):\n"
    "    rect = [e for e in g.getElementsByTagName('rect') if e.getAttribute('class') == 'cell'][0]\n"
    "    x0, y0 = float(rect.getAttribute('x')), float(rect.getAttribute('y'))\n"
    "    x1, y1 = x0 + float(rect.getAttribute('width')), y0 + float(rect.getAttribute('height'))\n"
    "    boxes.append((x0, y0, x1, y1))\n"
    "    texts = g.getElementsByTagName('text')\n"
    "    labels = [t.firstChild.data for t in texts]\n"
    "    assert labels[:2] == ['map ' + row['map'], 'cand ' + row['candidate']], (labels, row)\n"
    "    assert labels[2].startswith('score '), labels\n"
    "    for t in texts:\n"
    "        s = t.firstChild.data\n"
    "        size = float(t.parentNode.getAttribute('font-size'))\n"
    "        w = len(s) * 0.6 * size\n"
    "        x, y = float(t.getAttribute('x')), float(t.getAttribute('y'))\n"
    "        assert x0 <= x - w / 2 and x + w / 2 <= x1, (s, x, w, x0, x1)\n"
    "        assert y0 <= y - size and y + 0.25 * size <= y1, (s, y, y0, y1)\n"
    "    paths = {p.getAttribute('id').rsplit('-', 1)[0]: p.getAttribute('d') for p in g.getElementsByTagName('path')}\n"
    "    def points(d):\n"
    "        return [tuple(float(v) for v in p.strip('MLZ ').split(',')) for p in d.split(' L')]\n"
    "    on_map = points(paths['map'])\n"
    "    for p in points(paths['candidate-on-map']):\n"
    "        assert min(abs(p[0] - q[0]) + abs(p[1] - q[1]) for q in on_map) <= 0.02, (row, p)\n"
    "for i, a in enumerate(boxes):\n"
    "    for b in boxes[i + 1:]:\n"
    "        assert a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1], (a, b)\n";

// Makes the same picture in two ways: match draws it while it writes the table, then svg rebuilds
// it from the table and the input files. The map count is above the 40 noted for the fits, so no
// pair may be dropped for want of room.
TEST(svg_command, from_match_draws_every_matched_pair_of_more_than_forty_with_labels_in_their_cells) {
    scratch_directory dir;
    dir.write("maps.txt", many_shapes(false));
    dir.write("candidates.txt", many_shapes(true));
    const run_result match = tools(dir, {"match", "maps.txt", "candidates.txt", "-o", "result.csv", "--svg", "made.svg"});
    ASSERT_EQ(match.exit_status, 0) << match.err;
    // Neither command may print a warning, even though both exit with 0.
    EXPECT_EQ(match.err, "");
    const run_result drawn = tools(dir, {"svg", "--from-match", "result.csv", "maps.txt", "candidates.txt", "-o", "drawn.svg"});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    // Byte equality means the transforms in the table keep enough digits to reproduce each printed
    // coordinate.
    EXPECT_EQ(dir.read("drawn.svg"), dir.read("made.svg")) << "the table holds what the match drew";
    const std::string svg = dir.read("drawn.svg");
    EXPECT_EQ(count_of(svg, "<path id=\"map-"), many_pairs);
    EXPECT_EQ(count_of(svg, "<path id=\"candidate-on-map-"), many_pairs);
    // The first candidate is the last map shape moved.
    EXPECT_NE(svg.find(">map 44</text>\n      <text x=\"110.00\" y=\"269.00\">cand 0</text>"), std::string::npos);
    if (!have_python()) GTEST_SKIP() << "python3 parses the SVG";
    // The script takes the picture, the table and the expected number of cells. It walks cells and
    // matched rows side by side, so the cells must follow the row order of the table. Path ids
    // lose their last part, which leaves the keys map and candidate-on-map. Two coordinates
    // rounded to a hundredth can differ by 0.01, hence 0.02 over x and y together.
    dir.write("check.py", match_picture_check);
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && python3 check.py drawn.svg result.csv " +
                           std::to_string(many_pairs)).c_str()),
              0);
}

// Unmatched candidates take no cell, and a lon/lat layer's pairs are drawn
// in the frames the match measured them in.
TEST(svg_command, from_match_leaves_out_unmatched_candidates_and_draws_lon_lat_pairs) {
    scratch_directory dir;
    for (const char* name : {"l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt"})
        dir.copy_in(tools_fixture(std::string("match/") + name));
    // The score limit leaves a single candidate matched. A row without a match has an empty map
    // column, and the picture below may show one cell only.
    ASSERT_EQ(tools(dir, {"match", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt", "--max-score", "0.03",
                          "-o", "result.csv"}).exit_status,
              0);
    const run_result drawn =
        tools(dir, {"svg", "--from-match", "result.csv", "l_shape_triangle_house.txt", "l_shape_and_a_stranger.txt"});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_EQ(count_of(drawn.out, "<g id=\"cell-"), 1);

    const fs::path islands = fixture("../../examples/islands");
    for (const char* name : {"islands_map.geojson", "islands_candidates.gpkg"}) dir.copy_in(islands / name);
    // The table refers to shapes by id, so the match and the drawing must be given the same id
    // fields; otherwise its rows would not agree with the files.
    const std::vector<std::string> ids = {"--map-id-field", "code", "--candidate-id-field", "label"};
    std::vector<std::string> match = {"match", "islands_map.geojson", "islands_candidates.gpkg", "-o", "islands.csv"};
    match.insert(match.end(), ids.begin(), ids.end());
    ASSERT_EQ(tools(dir, match).exit_status, 0);
    std::vector<std::string> svg = {"svg", "--from-match", "islands.csv", "islands_map.geojson",
                                    "islands_candidates.gpkg", "-o", "islands.svg"};
    svg.insert(svg.end(), ids.begin(), ids.end());
    const run_result islands_drawn = tools(dir, svg);
    ASSERT_EQ(islands_drawn.exit_status, 0) << islands_drawn.err;
    const std::string picture = dir.read("islands.svg");
    // One path for each of the twelve islands in the pairs listed in the grid test above.
    EXPECT_EQ(count_of(picture, "<path id=\"candidate-on-map-"), 12);
    EXPECT_EQ(count_of(picture, "(fit off the cell)"), 0);
    EXPECT_NE(picture.find(">map MG</text>\n      <text x=\"110.00\" y=\"269.00\">cand c01</text>"), std::string::npos);
}

// Each entry holds a command line, its exit status and the exact error text. Status 1 goes with a
// table that can't be opened, read or reconciled with the files, status 2 with arguments that are
// refused as such.
TEST(svg_command, from_match_refuses_a_table_of_other_files_and_options_that_do_not_apply) {
    scratch_directory dir;
    for (const char* name : {"l_shape_triangle_house.txt", "moved_copies.txt", "l_shape_twice.txt"})
        dir.copy_in(tools_fixture(std::string("match/") + name));
    // This valid table has four rows, one per candidate; several of the refusals below come from
    // pairing it with other files or options.
    ASSERT_EQ(tools(dir, {"match", "l_shape_triangle_house.txt", "moved_copies.txt", "-o", "result.csv"}).exit_status, 0);
    dir.write("no_transform.csv", "candidate,map,score\n0,0,0\n");
    // Two map shapes under one name: a table can't say which one it means.
    const std::string l_shape = R"({"type": "Polygon", "coordinates": [[[0,0],[30,0],[30,10],[10,10],[10,20],[0,20],[0,0]]]})";
    dir.write("twins.geojson", R"({"type": "FeatureCollection", "features": [)"
                               R"({"type": "Feature", "properties": {"name": "x"}, "geometry": )" + l_shape + "}," +
                               R"({"type": "Feature", "properties": {"name": "x"}, "geometry": )" + l_shape + "}]}");
    // The match itself accepts two shapes of one name. The ambiguity only matters when the table
    // is read back to find the shape.
    ASSERT_EQ(tools(dir, {"match", "twins.geojson", "l_shape_twice.txt", "--map-id-field", "name", "-o", "twins.csv"})
                  .exit_status,
              0);
    // Renames the candidate of the first data row; the five characters replaced are the newline,
    // 0, comma, 0 and comma. If that row were not there, find would return npos and replace would
    // throw, so an unaltered table can't slip through.
    dir.write("renamed.csv", dir.read("result.csv").replace(dir.read("result.csv").find("\n0,0,"), 5, "\nzz,0,"));
    dir.write("bad_scale.csv",
              "candidate,map,score,scale,rotation,shift_x,shift_y,mirrored\n0,0,0,big,0,0,0,false\n");
    const refused_run runs[] = {
        {{"svg", "--from-match", "result.csv", "l_shape_triangle_house.txt", "l_shape_twice.txt"}, 1,
         "error in match result result.csv: it has 4 rows where candidate file l_shape_twice.txt has 2 shapes; "
         "draw it with the files and input options the match was given\n"},
        {{"svg", "--from-match", "renamed.csv", "l_shape_triangle_house.txt", "moved_copies.txt"}, 1,
         "error in match result renamed.csv line 2: candidate 'zz' where candidate file moved_copies.txt has '0'; "
         "draw it with the files and input options the match was given\n"},
        {{"svg", "--from-match", "result.csv", "l_shape_twice.txt", "moved_copies.txt"}, 1,
         "error in match result result.csv line 4: map '2' is not in map file l_shape_twice.txt; "
         "draw it with the files and input options the match was given\n"},
        {{"svg", "--from-match", "twins.csv", "twins.geojson", "l_shape_twice.txt", "--map-id-field", "name"}, 1,
         "error in match result twins.csv line 2: map 'x' names 2 shapes of map file twins.geojson; "
         "match and draw with --map-id-field naming a field of unique ids\n"},
        {{"svg", "--from-match", "no_transform.csv", "l_shape_triangle_house.txt", "moved_copies.txt"}, 1,
         "error in match result no_transform.csv: no column scale in its header, so it is not a CSV table of match\n"},
        {{"svg", "--from-match", "bad_scale.csv", "l_shape_triangle_house.txt", "moved_copies.txt"}, 1,
         "error in match result bad_scale.csv line 2: expected a number for scale, found 'big'\n"},
        {{"svg", "--from-match", "missing.csv", "l_shape_triangle_house.txt", "moved_copies.txt"}, 1,
         "error opening match result missing.csv: No such file or directory\n"},
        {{"svg", "--from-match", "result.csv", "l_shape_triangle_house.txt", "moved_copies.txt", "--fit", "classic"}, 2,
         "fdmatch-tools svg: --fit does not apply with --from-match, which draws the match's own transforms "
         "(try 'fdmatch-tools svg --help')\n"},
        {{"svg", "--from-match", "result.csv", "l_shape_triangle_house.txt", "moved_copies.txt", "--layout", "in-place"}, 2,
         "fdmatch-tools svg: --from-match draws a grid, not --layout in-place (try 'fdmatch-tools svg --help')\n"},
        {{"svg", "--from-match", "-", "-", "moved_copies.txt"}, 2,
         "fdmatch-tools svg: only one of RESULT.csv, MAP and CANDIDATES can be standard input "
         "(try 'fdmatch-tools svg --help')\n"},
        {{"match", "l_shape_triangle_house.txt", "moved_copies.txt", "--svg", "-"}, 2,
         "fdmatch-tools match: --svg needs a file name: standard output holds the rows "
         "(try 'fdmatch-tools match --help')\n"},
        {{"match", "l_shape_triangle_house.txt", "-", "--svg", "p.svg"}, 2,
         "fdmatch-tools match: --svg reads MAP and CANDIDATES again, so neither can be standard input "
         "(try 'fdmatch-tools match --help')\n"},
        {{"match", "l_shape_triangle_house.txt", "pipe.txt", "--svg", "p.svg"}, 2,
         "fdmatch-tools match: --svg reads MAP and CANDIDATES again, so neither can be a pipe or a device "
         "(pipe.txt) (try 'fdmatch-tools match --help')\n"},
        {{"match", "l_shape_triangle_house.txt", "moved_copies.txt", "--svg", "p.svg", "-o", "p.svg"}, 2,
         "fdmatch-tools match: --svg and --output name one file, p.svg (try 'fdmatch-tools match --help')\n"},
        {{"match", "l_shape_triangle_house.txt", "moved_copies.txt", "--svg", "moved_copies.txt"}, 2,
         "fdmatch-tools match: the picture moved_copies.txt is the input moved_copies.txt "
         "(try 'fdmatch-tools match --help')\n"},
    };
    // Read before the runs, because the last of them names this input as its picture; the
    // comparison afterwards shows that the refusal came before any write.
    const std::string inputs = dir.read("moved_copies.txt");
    // Opening a pipe for reading blocks until a writer appears, and there is none here. The
    // command must recognise the pipe without opening it, or the test would hang.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.txt").c_str(), 0600), 0);
    expect_refused(dir, runs);
    EXPECT_EQ(dir.read("moved_copies.txt"), inputs);
    // Three of the refused runs name p.svg as their picture, and none of them may leave even an
    // empty file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "p.svg"));
}

}  // namespace
