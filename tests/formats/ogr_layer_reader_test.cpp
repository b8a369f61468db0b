// Coordinate systems through the OGR reader: a lon/lat layer and the same
// shapes in UTM give congruent local shapes, candidates in another system
// are brought into the map's first, and a layer without one stays planar.
#include "formats/ogr_layer_reader.h"

#include <gtest/gtest.h>

#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <string>
#include <vector>

#include "congruence.h"
#include "formats/shape_reader.h"
#include "ogr_scratch.h"
#include "shape_reading.h"

namespace {

using fdmatch::outline;
using fdmatch::point2;
using fdmatch::read_options;
using fdmatch::shape_frame;
using ogr_scratch::scratch_directory;

// Footprints near 60 degrees north in UTM zone 33: an L, a long thin
// rectangle and a pentagon, a few hundred metres to 2 km across.
const std::vector<outline> utm_shapes = {
    {"l_shape", {{500000, 6650000}, {502000, 6650000}, {502000, 6650500}, {500500, 6650500}, {500500, 6651500},
                 {500000, 6651500}}},
    {"strip", {{510000, 6660000}, {510100, 6660000}, {510100, 6661200}, {510000, 6661200}}},
    {"pentagon", {{520000, 6640000}, {520300, 6640050}, {520400, 6640300}, {520150, 6640500}, {519900, 6640300}}},
};

// Point for point within `tolerance`; `a` may be longer than `b`.
void expect_points_near(const std::vector<point2>& a, const std::vector<point2>& b,
                        double tolerance) {
    // The size of b sets how many points are compared, so the points a has beyond b go unchecked,
    // an empty b passes at once, and b must not be the longer of the two.
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(a[i].y, b[i].y, tolerance) << "point " << i;
    }
}

// Works on a copy, point by point and in place: x turns from an easting in metres into a longitude
// in degrees, y from a northing into a latitude.
std::vector<outline> in_lonlat(const std::vector<outline>& shapes) {
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, 32633);
    OSRImportFromEPSG(wgs84, 4326);
    // EPSG defines 4326 with latitude first. The traditional order puts longitude in x, and it has
    // to be set before the transformation is built from the two systems.
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH to_lonlat = OCTNewCoordinateTransformation(utm, wgs84);
    std::vector<outline> out = shapes;
    for (outline& shape : out)
        for (point2& p : shape.points) OCTTransform(to_lonlat, 1, &p.x, &p.y, nullptr);
    OCTDestroyCoordinateTransformation(to_lonlat);
    OSRRelease(utm);
    OSRRelease(wgs84);
    return out;
}

// The same three shapes in two files, one in metres and one in degrees. Each test gets a fixture
// object of its own, so the files are written anew for it and nothing carries over.
class utm_and_lonlat : public ::testing::Test {
protected:
    void SetUp() override {
        ogr_scratch::write_polygons(utm_path, "GPKG", "EPSG:32633", utm_shapes);
        ogr_scratch::write_polygons(lonlat_path, "GeoJSON", "EPSG:4326", in_lonlat(utm_shapes));
    }
    // Members are initialised in the order they are declared, so dir must stand before the two
    // paths made from it. SetUp runs after that and finds both paths ready.
    scratch_directory dir;
    const std::string utm_path = dir.file("utm.gpkg");
    const std::string lonlat_path = dir.file("lonlat.geojson");
};

TEST_F(utm_and_lonlat, give_congruent_shapes_in_metres) {
    const read_result utm = read_all(utm_path, by_name());
    const read_result lonlat = read_all(lonlat_path, by_name());
    EXPECT_TRUE(lonlat.summary.crs.is_geographic());
    ASSERT_EQ(lonlat.shapes.size(), utm_shapes.size());
    for (std::size_t j = 0; j < utm_shapes.size(); ++j) {
        EXPECT_FALSE(utm.frames[j].local);
        EXPECT_TRUE(lonlat.frames[j].local);
        // The centre is kept in degrees: northings from 6640000 to 6661500 m lie between about
        // 59.9 and 60.1 degrees north.
        EXPECT_NEAR(lonlat.frames[j].centre_y, 60.0, 0.2);
        // The scale leads from the first argument to the second, here from ground lengths to UTM
        // lengths; swapped, it would come out near 1.0004. The pentagon lies 20 km off the central
        // meridian, which adds only about 5e-6 to the scale, well inside the tolerance of 2e-5.
        const congruence::fit fit = congruence::similarity_fit(lonlat.shapes[j].points, utm.shapes[j].points);
        EXPECT_LT(fit.rms_residual, 1e-6 * fit.size) << utm_shapes[j].id;
        // UTM shrinks lengths by 0.9996 on its central meridian; the local
        // frame is true to the ground, and in no direction stretched.
        EXPECT_NEAR(fit.scale, 0.9996, 2e-5) << utm_shapes[j].id;
    }
}

TEST_F(utm_and_lonlat, candidates_in_utm_are_brought_into_a_lonlat_map_first) {
    const read_result map = read_all(lonlat_path, by_name());
    read_options options = by_name();
    options.target = map.summary.crs;
    const read_result candidates = read_all(utm_path, options);
    // The summary tells the system the shapes were brought into, not the one stored in the file,
    // which is UTM here.
    EXPECT_TRUE(candidates.summary.crs.is_geographic());
    ASSERT_EQ(candidates.shapes.size(), map.shapes.size());
    for (std::size_t j = 0; j < map.shapes.size(); ++j) {
        ASSERT_TRUE(candidates.frames[j].local);
        // Local points are offsets from a centre, so they can be compared only if the centres
        // agree. 1e-9 degrees is at most about a tenth of a millimetre on the ground.
        EXPECT_NEAR(candidates.frames[j].centre_x, map.frames[j].centre_x, 1e-9);
        expect_points_near(candidates.shapes[j].points, map.shapes[j].points, 1e-5);
    }
}

TEST_F(utm_and_lonlat, candidates_in_lonlat_are_brought_into_a_utm_map_as_planar_shapes) {
    const read_result map = read_all(utm_path, by_name());
    read_options options = by_name();
    options.target = map.summary.crs;
    const read_result candidates = read_all(lonlat_path, options);
    ASSERT_EQ(candidates.shapes.size(), map.shapes.size());
    for (std::size_t j = 0; j < map.shapes.size(); ++j) {
        // The target decides the frame: although the file holds degrees, the shapes arrive as
        // plain UTM coordinates with no centre taken off.
        EXPECT_FALSE(candidates.frames[j].local);
        expect_points_near(candidates.shapes[j].points, map.shapes[j].points, 1e-5);
    }
}

// KML holds WGS 84 longitude and latitude as text of its own.
TEST_F(utm_and_lonlat, kml_gives_the_shapes_geojson_gives) {
    const std::string kml_path = dir.file("lonlat.kml");
    ogr_scratch::translate(lonlat_path, kml_path, "KML");
    const read_result geojson = read_all(lonlat_path, by_name());
    read_options options;
    // The KML driver gives a placemark's name in a field called "Name" with a capital, so the
    // options of the other reads don't fit here.
    options.id_field = "Name";
    const read_result kml = read_all(kml_path, options);
    ASSERT_EQ(kml.shapes.size(), geojson.shapes.size());
    for (std::size_t j = 0; j < kml.shapes.size(); ++j) {
        EXPECT_EQ(kml.shapes[j].id, geojson.shapes[j].id);
        // Equal counts are asserted first because the comparison below indexes the first list by
        // the size of the second.
        ASSERT_EQ(kml.shapes[j].points.size(), geojson.shapes[j].points.size());
        // A millimetre instead of the 1e-5 m used elsewhere leaves room for a second trip of the
        // coordinates through decimal text.
        expect_points_near(kml.shapes[j].points, geojson.shapes[j].points, 1e-3);
    }
}

TEST_F(utm_and_lonlat, a_layer_without_a_system_is_planar_whatever_the_map) {
    const read_result map = read_all(lonlat_path, by_name());
    read_options options = by_name();
    options.target = map.summary.crs;
    const read_result csv = read_all(ogr_scratch::fixture("three_outlines.csv"), options);
    EXPECT_TRUE(csv.summary.crs.empty());
    EXPECT_FALSE(csv.frames[0].local);
    // Exact equality on purpose: any transformation or shift to a centre would change the 500000
    // written in the file.
    EXPECT_EQ(csv.shapes[0].points[0].x, 500000.0);
}

}  // namespace
