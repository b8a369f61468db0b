// One input of the commands: polygon text as the strict reader reads it,
// other formats through the formats layer, with ids and frames.
#include "tools/command_input.h"
#include "tools/input_options.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fdmatch_error.h"

using namespace fdmatch;

namespace {

// Checks that read_command_input turns one input file into polygons, ids, frames and a coordinate
// system, and that the shared option help is laid out properly. The first test reads the same
// three outlines as polygon text and as GeoJSON and compares them point by point. The next expects
// an exception for an empty file, and the third writes a small GeoJSON in degrees and measures the
// metres it becomes. The help test stands apart and looks only at the string input_options_help
// returns.
const std::string formats_fixtures = std::string(FDMATCH_FIXTURES) + "/formats/";

// The fixture's polygon text leaves its square open and closes its kite;
// every GIS ring is closed.
TEST(command_input, gis_rings_come_closed_and_polygon_text_as_written) {
    read_options by_name;
    by_name.role = "map file";
    by_name.id_field = "name";
    const command_input text = read_command_input(formats_fixtures + "three_outlines.txt", read_options{});
    const command_input geojson = read_command_input(formats_fixtures + "three_outlines.geojson", by_name);
    ASSERT_EQ(text.polygons->num_poly, 3);
    ASSERT_EQ(geojson.polygons->num_poly, 3);
    EXPECT_EQ(text.ids, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(geojson.ids, (std::vector<std::string>{"square", "kite", "notch"}));
    EXPECT_EQ(text.polygons->list[0].num_points, 4);
    EXPECT_EQ(text.polygons->list[1].num_points, 5);
    // Square and kite have four corners and the notch has six, each plus the closing point. The
    // text keeps 4 points for its open square, so the GeoJSON holds one more there, while the kite
    // has 5 in both.
    const int closed_sizes[] = {5, 5, 7};
    for (int j = 0; j < 3; ++j) {
        const poly_type& a = text.polygons->list[j];
        const poly_type& b = geojson.polygons->list[j];
        ASSERT_EQ(b.num_points, closed_sizes[j]) << j;
        for (int k = 0; k < b.num_points; ++k) {
            // For the open square, k = 4 runs past the text's four points, so the expected point
            // falls back to the text's first one; indexing a.points directly would read beyond the
            // polygon.
            const pt_type& expected = k < a.num_points ? a.points[k] : a.points[0];
            EXPECT_EQ(expected.x, b.points[k].x) << j << " " << k;
            EXPECT_EQ(expected.y, b.points[k].y) << j << " " << k;
            EXPECT_EQ(b.points[k].z, 1.0);
        }
        EXPECT_EQ(b.points[b.num_points - 1].x, b.points[0].x) << j;
        EXPECT_EQ(b.points[b.num_points - 1].y, b.points[0].y) << j;
        EXPECT_FALSE(geojson.frames[j].local);
    }
    EXPECT_TRUE(text.crs.empty());
    EXPECT_FALSE(geojson.crs.empty());
}

TEST(command_input, polygon_text_is_refused_with_the_strict_readers_messages) {
    const std::string empty = std::string(FDMATCH_FIXTURES) + "/bad_input/empty_file.txt";
    read_options options;
    options.role = "map file";
    try {
        read_command_input(empty, options);
        // Reached only when nothing was thrown; without it a reader that accepts the empty file
        // would pass the test.
        ADD_FAILURE() << "an empty file was read";
    } catch (const fdmatch_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "error in map file " + empty + " line 1: expected a polygon count from 0 to 40, found the end of the file\n");
    }
}

TEST(command_input, a_lon_lat_layer_comes_in_metres_about_each_centroid) {
    // A square of about 1.1 km at 60 degrees north.
    const std::string path = ::testing::TempDir() + "lon_lat_square.geojson";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", \"properties\": {}, "
               "\"geometry\": {\"type\": \"Polygon\", \"coordinates\": [[[10, 60], [10.02, 60], [10.02, 60.01], "
               "[10, 60.01], [10, 60]]]}}]}",
               f);
    std::fclose(f);
    const command_input input = read_command_input(path, read_options{});
    ASSERT_EQ(input.polygons->num_poly, 1);
    ASSERT_TRUE(input.frames[0].local);
    EXPECT_NEAR(input.frames[0].centre_y, 60.005, 1e-3);
    const poly_type& square = input.polygons->list[0];
    // Points 0 to 1 run east and points 1 to 2 run north, so these differences are the sides only
    // while the reader keeps the ring's order and starting point.
    const double width = square.points[1].x - square.points[0].x;
    const double height = square.points[2].y - square.points[1].y;
    // 0.02 degrees of longitude at 60 degrees are as long as 0.01 of latitude.
    EXPECT_NEAR(width / height, 1.0, 0.01);
    // At about 111.3 km a degree, 0.01 degrees of latitude is 1113 m; the margin leaves room for
    // the shape of the ellipsoid.
    EXPECT_NEAR(height, 1113, 5);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// The input options' help is written once and laid out for each command's
// column: every option once, no line past 79 characters, every line of
// text beginning at the column.
TEST(input_options_help, names_every_option_once_within_79_characters_at_the_column_asked) {
    for (const bool two_inputs : {false, true})
        for (const std::size_t column : {std::size_t{21}, std::size_t{26}}) {
            SCOPED_TRACE(std::to_string(column) + (two_inputs ? " two inputs" : " one input"));
            const std::string help = fdmatch::input_options_help(two_inputs, column);
            for (const char* option : {"--layer NAME", "--id-field NAME", "--where EXPR", "--crs CRS",
                                       "--open-option KEY=VALUE", "--parts largest|all", "--max-input-size SIZE"}) {
                const std::size_t at = help.find(option);
                EXPECT_NE(at, std::string::npos) << option;
                EXPECT_EQ(help.find(option, at + 1), std::string::npos) << option;
            }
            EXPECT_EQ(help.find("--map-layer") != std::string::npos, two_inputs);
            std::size_t start = 0;
            for (std::size_t end = help.find('\n'); end != std::string::npos; end = help.find('\n', start)) {
                const std::string line = help.substr(start, end - start);
                start = end + 1;
                EXPECT_LE(line.size(), 79u) << line;
                // A line that introduces an option starts at two spaces and is exempt from the
                // column rule, but not from the length limit above.
                if (line.rfind("  --", 0) == 0) continue;
                EXPECT_EQ(line.find_first_not_of(' '), column) << line;
            }
            // start stands one past the last line feed, so it equals the size only if no text
            // follows; an unterminated last line would escape the loop's checks.
            EXPECT_EQ(start, help.size()) << "the help ends in a line feed";
        }
}

}  // namespace
