// What a layer's coordinates are taken to be: a stated system over the
// file's own, the refusal of a layer taken as longitude/latitude that can't
// be, the note on a layer without a system that could be degrees, and open
// options handed to the driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "formats/shape_crs.h"
#include "ogr_scratch.h"
#include "shape_reading.h"

namespace {

using fdmatch::fdmatch_error;
using fdmatch::outline;
using fdmatch::read_options;
using fdmatch::shape_crs;
using ogr_scratch::scratch_directory;

// Metres in UTM zone 33N. Both x and y lie far outside the range of degrees, so the square cannot
// pass for longitude and latitude.
const std::vector<outline> utm_square = {
    {"square", {{500000, 6650000}, {500000, 6650100}, {500100, 6650100}, {500100, 6650000}}}};
// Lies within longitude and latitude range, so the numbers alone cannot tell whether they are
// degrees or planar units.
const std::vector<outline> degree_square = {{"square", {{10, 60}, {10.02, 60}, {10.02, 60.01}, {10, 60.01}}}};

// Returns the refusal's text, or an empty string if the file was accepted, so a comparison with an
// expected message also fails on acceptance. Exceptions of another type pass through to
// GoogleTest.
std::string refusal_of(const std::string& path, const read_options& options) {
    try {
        read_all(path, options);
    } catch (const fdmatch_error& e) {
        return e.what();
    }
    return "";
}

// Files that are taken as longitude/latitude, each for its own reason, and
// hold planar coordinates.
struct taken_as_lon_lat {
    // The extension matches the driver, as the file is written with the one and read back by the
    // other.
    const char* name;
    const char* driver;
    const char* crs;     // the system the file is written with; "" none
    const char* stated;  // the system stated; "" none
    // The words expected in brackets in the message, after "it was taken as longitude/latitude".
    const char* reason;
};

// The last row is written as UTM but stated to be WGS 84. Its refusal shows that the statement
// outweighs the file's system, and the reason then names the option instead of the file.
const taken_as_lon_lat lon_lat_cases[] = {
    {"a.geojson", "GeoJSON", "", "",
     "GeoJSON without a crs member is longitude/latitude by its standard"},
    {"a.shp", "ESRI Shapefile", "EPSG:4326", "", "the file gives its system as WGS 84"},
    {"a.gpkg", "GPKG", "EPSG:4326", "", "the file gives its system as WGS 84"},
    {"a.fgb", "FlatGeobuf", "EPSG:32633", "EPSG:4326", "--map-crs says WGS 84"},
};

// The whole message is compared, final line break included. The point it gives is the square's
// first: 500000 is beyond 540 and 6650000 beyond 90.
TEST(stated_crs, a_layer_taken_as_lon_lat_with_planar_points_is_refused_saying_why) {
    for (const taken_as_lon_lat& c : lon_lat_cases) {
        scratch_directory dir;
        ogr_scratch::write_polygons(dir.file(c.name), c.driver, c.crs, utm_square);
        read_options options;
        options.role = "map file";
        // The reader takes the option's name from here for its messages: once in the reason, if a
        // system was stated, and once in the advice at the end.
        options.crs_option = "--map-crs";
        options.id_field = "name";
        // Left unset for an empty string, so that the file's own system, or its format's rule,
        // decides.
        if (*c.stated != '\0') options.stated_crs = shape_crs::from_definition(c.stated);
        EXPECT_EQ(refusal_of(dir.file(c.name), options),
                  "error in map file " + dir.file(c.name) + ": it was taken as longitude/latitude (" + c.reason +
                      "), but feature square has the point (500000, 6650000), outside -540..540, -90..90; state its "
                      "coordinate system with --map-crs (EPSG:32633, say, a WKT or a PROJ string)\n")
            << c.name;
    }
}

// Covers a statement against a wrong system, a statement where the file has none, and degrees. In
// the first two the UTM points must come back unchanged, since a stated system gives the numbers a
// meaning and does not transform them.
TEST(stated_crs, a_stated_system_takes_the_place_of_the_files_own) {
    scratch_directory dir;
    // Written as degrees, though they are UTM metres.
    ogr_scratch::write_polygons(dir.file("a.gpkg"), "GPKG", "EPSG:4326", utm_square);
    ogr_scratch::write_polygons(dir.file("none.shp"), "ESRI Shapefile", "", utm_square);
    read_options options;
    options.stated_crs = shape_crs::from_definition("EPSG:32633");
    for (const char* name : {"a.gpkg", "none.shp"}) {
        const read_result read = read_all(dir.file(name), options);
        EXPECT_EQ(read.summary.crs.name(), "WGS 84 / UTM zone 33N") << name;
        ASSERT_EQ(read.shapes.size(), 1u) << name;
        // Guards the loop below, which indexes the points read by the expected count.
        ASSERT_EQ(read.shapes[0].points.size(), utm_square[0].points.size()) << name;
        for (std::size_t k = 0; k < utm_square[0].points.size(); ++k) {
            EXPECT_EQ(read.shapes[0].points[k].x, utm_square[0].points[k].x) << name << " " << k;
            EXPECT_EQ(read.shapes[0].points[k].y, utm_square[0].points[k].y) << name << " " << k;
        }
        EXPECT_FALSE(read.frames[0].local) << name;
    }
    // Degrees stated as such are projected about their centre.
    ogr_scratch::write_polygons(dir.file("degrees.shp"), "ESRI Shapefile", "", degree_square);
    // Replaces the UTM statement in the same options, this time with a PROJ string in place of an
    // EPSG code. The frame must now be local, where the two UTM files gave frames that were not.
    options.stated_crs = shape_crs::from_definition("+proj=longlat +datum=WGS84 +no_defs");
    const read_result degrees = read_all(dir.file("degrees.shp"), options);
    ASSERT_EQ(degrees.frames.size(), 1u);
    EXPECT_TRUE(degrees.frames[0].local);
    EXPECT_TRUE(degrees.summary.crs.is_geographic());
}

struct note_case {
    const char* name;
    const char* crs;
    // Points at one of the two squares above, which live as long as the program.
    const std::vector<outline>* shapes;
    bool stated;
    bool noted;
};

// The note needs three things at once: no system in the file, none stated, and coordinates within
// degree range. The first row has all three, and each of the others takes one away.
TEST(stated_crs, a_layer_without_a_system_that_could_be_degrees_gets_a_note) {
    const note_case cases[] = {
        {"degrees.shp", "", &degree_square, false, true},
        {"metres.shp", "", &utm_square, false, false},
        {"with_system.shp", "EPSG:4326", &degree_square, false, false},
        {"stated.shp", "", &degree_square, true, false},
    };
    for (const note_case& c : cases) {
        scratch_directory dir;
        ogr_scratch::write_polygons(dir.file(c.name), "ESRI Shapefile", c.crs, *c.shapes);
        read_options options;
        options.role = "candidate file";
        options.crs_option = "--candidate-crs";
        if (c.stated) options.stated_crs = shape_crs::from_definition("EPSG:4326");
        std::vector<std::string> notes;
        options.note = [&](const std::string& line) { notes.push_back(line); };
        read_all(dir.file(c.name), options);
        // Where no note is due, none of any kind may arrive, so the list must be empty.
        if (!c.noted) {
            EXPECT_TRUE(notes.empty()) << c.name;
            continue;
        }
        // Comparing the whole list checks that the note comes once, and with its exact text.
        EXPECT_EQ(notes, std::vector<std::string>{"note: candidate file " + dir.file(c.name) +
                                                  " has no coordinate system, so its coordinates are read as "
                                                  "planar, though all lie within longitude/latitude range; if they "
                                                  "are degrees, say so with --candidate-crs EPSG:4326\n"})
            << c.name;
    }
}

// The system could be meant for another input when one option serves them all, so then the text is
// read as planar and the statement ignored. Stated for this file alone, it is refused.
TEST(stated_crs, polygon_text_refuses_a_system_stated_for_it_alone_and_passes_a_shared_one_by) {
    read_options options;
    options.role = "map file";
    options.crs_option = "--map-crs";
    options.stated_crs = shape_crs::from_definition("EPSG:4326");
    const std::string path = ogr_scratch::fixture("three_outlines.txt");
    EXPECT_EQ(refusal_of(path, options), "error in map file " + path +
                                             ": polygon text takes no coordinate system (--map-crs): its "
                                             "coordinates are planar\n");
    // The flag is the single change between the refused read and the accepted one.
    options.stated_for_every_input = true;
    EXPECT_EQ(read_all(path, options).shapes.size(), 3u);
}

// The geometry column is called geometry, which the CSV driver takes for a shape just when told
// to. The same file is thus refused without the option and read with it.
TEST(stated_crs, open_options_reach_the_driver) {
    scratch_directory dir;
    dir.write("a.csv", "geometry,name\n\"POLYGON ((0 0,4 0,4 3,0 0))\",triangle\n");
    read_options options;
    EXPECT_NE(refusal_of(dir.file("a.csv"), options), "");
    options.open_options = {"GEOM_POSSIBLE_NAMES=geometry"};
    const read_result read = read_all(dir.file("a.csv"), options);
    ASSERT_EQ(read.shapes.size(), 1u);
    // The ring is written with 4 points, of which the last repeats the first and is dropped.
    EXPECT_EQ(read.shapes[0].points.size(), 3u);
}

}  // namespace
