// The whole geometry the reader hands over beside each shape: every polygon
// of the feature with its holes, in the coordinates of the shape itself, so
// an output can write back exactly what was matched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/shape_reader.h"
#include "ogr_scratch.h"

namespace {

using fdmatch::outline;
using fdmatch::point2;
using fdmatch::ring_points;
using fdmatch::shape_frame;
using fdmatch::shape_geometry;

// The two lists run in parallel: wholes[k] is the geometry that came with shapes[k].
struct whole_read {
    std::vector<outline> shapes;
    std::vector<shape_geometry> wholes;
};

// Compares coordinates exactly, without tolerance, since both rings should hold the same computed
// values. The sizes are compared first, which keeps the loop within both rings.
bool same_points(const ring_points& a, const ring_points& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

whole_read read_whole(const std::string& path, fdmatch::part_choice parts, const std::string& id_field = "name") {
    whole_read result;
    fdmatch::read_options options;
    options.id_field = id_field;
    options.parts = parts;
    // Both callbacks get a reference they may empty, so the contents are moved out instead of
    // copied. They write to the local result, which outlives the call of read_shapes.
    options.geometry_sink = [&](shape_geometry& whole) { result.wholes.push_back(std::move(whole)); };
    fdmatch::read_shapes(path, options, [&](outline& shape, const shape_frame&) {
        // The sink must have run exactly once more than this callback: for the first shape, one
        // geometry against no shapes. This order is what makes the two lists line up.
        EXPECT_EQ(result.wholes.size(), result.shapes.size() + 1) << "the geometry comes just before its shape";
        result.shapes.push_back(std::move(shape));
    });
    return result;
}

// Flattens the rings into one list of sizes. One polygon with a hole and two plain polygons can
// both give {4, 4}, so the test checks the number of polygons separately.
std::vector<std::size_t> ring_sizes(const shape_geometry& whole) {
    std::vector<std::size_t> sizes;
    for (const std::vector<ring_points>& polygon : whole.polygons)
        for (const ring_points& ring : polygon) sizes.push_back(ring.size());
    return sizes;
}

struct whole_case {
    fdmatch::part_choice parts;
    const char* id;
    std::size_t polygons;
    std::vector<std::size_t> rings;  // sizes, polygon after polygon
    bool multi;
};

TEST(shape_geometry, holds_every_polygon_and_hole_of_the_feature_a_shape_came_from) {
    // With all parts, each part is a shape of its own, numbered from 0 after the id, and a feature
    // of one part gets its "#0" too. The multi flag follows the feature, not the number of
    // polygons handed over: "islands#1" has one polygon and is still multi.
    const whole_case cases[] = {
        {fdmatch::part_choice::largest, "islands", 3, {4, 4, 4}, true},
        {fdmatch::part_choice::largest, "holed", 1, {4, 4}, false},
        {fdmatch::part_choice::largest, "mixed", 1, {3}, true},
        {fdmatch::part_choice::all, "islands#1", 1, {4}, true},
        {fdmatch::part_choice::all, "holed#0", 1, {4, 4}, false},
    };
    for (const whole_case& c : cases) {
        SCOPED_TRACE(c.id);
        const whole_read read = read_whole(ogr_scratch::fixture("parts_holes_and_lines.geojson"), c.parts);
        ASSERT_EQ(read.wholes.size(), read.shapes.size());
        std::size_t k = 0;
        while (k < read.shapes.size() && read.shapes[k].id != c.id) ++k;
        // The search stops at the size of the list when the id isn't there, so this must be
        // asserted before k is used as an index.
        ASSERT_LT(k, read.shapes.size());
        const shape_geometry& whole = read.wholes[k];
        EXPECT_EQ(whole.polygons.size(), c.polygons);
        EXPECT_EQ(ring_sizes(whole), c.rings) << "no ring repeats its first point";
        EXPECT_EQ(whole.multi, c.multi);
    }
    // When parts are read one by one, the geometry beside each shape starts with that very part,
    // its outer ring being the first ring of the first polygon.
    const whole_read all = read_whole(ogr_scratch::fixture("parts_holes_and_lines.geojson"), fdmatch::part_choice::all);
    for (std::size_t k = 0; k < all.shapes.size(); ++k)
        EXPECT_TRUE(same_points(all.wholes[k].polygons.at(0).at(0), all.shapes[k].points))
            << all.shapes[k].id << ": the shape's own polygon";
}

// A geographic shape is handed over in metres about its centre: its whole
// geometry is in the same frame, the outer ring point for point the shape.
TEST(shape_geometry, is_projected_about_the_shapes_centre_as_the_shape_is) {
    ogr_scratch::scratch_directory dir;
    const std::string path = dir.file("lonlat.geojson");
    ogr_scratch::write_polygons(path, "GeoJSON", "EPSG:4326",
                                {{"north", {{15.0, 60.0}, {15.04, 60.0}, {15.04, 60.01}, {15.0, 60.01}}}});
    const whole_read read = read_whole(path, fdmatch::part_choice::largest);
    ASSERT_EQ(read.shapes.size(), 1u);
    EXPECT_TRUE(same_points(read.wholes[0].polygons.at(0).at(0), read.shapes[0].points));
    // The rectangle is 0.04 degrees wide, about 2.2 km at 60 degrees north, so its first corner
    // lies about 1.1 km west of the centre. An easting counted from a UTM zone's origin would be
    // near 500000.
    EXPECT_LT(std::abs(read.shapes[0].points[0].x), 3000.0) << "metres about the centre";
}

TEST(shape_geometry, of_polygon_text_is_its_one_ring) {
    // Polygon text has no fields to take an id from, so the id field is left empty.
    const whole_read read = read_whole(ogr_scratch::fixture("three_outlines.txt"), fdmatch::part_choice::largest, "");
    ASSERT_EQ(read.wholes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(read.wholes[k].polygons.size(), 1u);
        ASSERT_EQ(read.wholes[k].polygons[0].size(), 1u);
        EXPECT_TRUE(same_points(read.wholes[k].polygons[0][0], read.shapes[k].points));
    }
}

}  // namespace
