// fdmatch-tools match on the same shapes stored in every format a user has:
// the rows must not depend on the container, and a layer in longitude and
// latitude must name the same map shapes as the same footprints in UTM.
#include <gtest/gtest.h>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

using ring = std::vector<std::pair<double, double>>;

// Small integers and halves, so that every format's text or binary form
// holds them exactly. All clockwise, as a Shapefile stores outer rings, so
// no writer turns one round.
ring clockwise(ring r) {
    double twice_area = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto& p = r[i];
        const auto& q = r[(i + 1) % r.size()];
        twice_area += p.first * q.second - q.first * p.second;
    }
    if (twice_area > 0) std::reverse(r.begin() + 1, r.end());
    return r;
}

const std::vector<ring> map_rings = {
    clockwise({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 20}, {0, 20}}),  // an L
    clockwise({{0, 0}, {40, 0}, {0, 30}}),                                // a right triangle
    clockwise({{0, 0}, {20, 0}, {20, 10}, {10, 25}, {0, 10}}),            // a house
};

// The L turned a quarter and doubled, the triangle halved and moved, the
// house moved: candidate = s R map + v, exact in binary.
const std::vector<ring> candidate_rings = {
    clockwise({{100, 50}, {100, 110}, {80, 110}, {80, 70}, {60, 70}, {60, 50}}),
    clockwise({{-10, 5}, {10, 5}, {-10, 20}}),
    clockwise({{5, -7}, {25, -7}, {25, 3}, {15, 18}, {5, 3}}),
};

std::string polygon_text(const std::vector<ring>& rings) {
    std::string text = std::to_string(rings.size()) + "\n";
    for (const ring& r : rings) {
        text += std::to_string(r.size()) + "\n";
        for (const auto& [x, y] : r) text += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return text;
}

std::string wkt_csv(const std::vector<ring>& rings) {
    std::string text = "name,WKT\n";
    for (std::size_t i = 0; i < rings.size(); ++i) {
        text += std::to_string(i) + ",\"POLYGON ((";
        for (const auto& [x, y] : rings[i]) text += std::to_string(x) + " " + std::to_string(y) + ",";
        text += std::to_string(rings[i][0].first) + " " + std::to_string(rings[i][0].second) + "))\"\n";
    }
    return text;
}

// One layer of polygons with a text field "name" holding the 0-based index,
// written by OGR's driver `driver`; `srs` may be null.
void write_layer(const std::string& path, const char* driver_name, const std::vector<ring>& rings,
                 OGRSpatialReferenceH srs = nullptr) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName(driver_name);
    ASSERT_NE(driver, nullptr) << driver_name;
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(dataset, nullptr) << path;
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "shapes", srs, wkbPolygon, nullptr);
    ASSERT_NE(layer, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    ASSERT_EQ(OGR_L_CreateField(layer, field, TRUE), OGRERR_NONE);
    OGR_Fld_Destroy(field);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, std::to_string(i).c_str());
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGRGeometryH outer = OGR_G_CreateGeometry(wkbLinearRing);
        for (const auto& [x, y] : rings[i]) OGR_G_AddPoint_2D(outer, x, y);
        OGR_G_AddPoint_2D(outer, rings[i][0].first, rings[i][0].second);
        OGR_G_AddGeometryDirectly(polygon, outer);
        OGR_F_SetGeometryDirectly(feature, polygon);
        ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

struct stored_format {
    const char* name;
    const char* extension;
    const char* driver;  // null: written as text by the test
    // GeoJSON without a "crs" member is longitude and latitude by its
    // definition, so planar shapes say what they are in; the GeoPackage is
    // written without a system, which the format stores as a placeholder.
    bool in_utm;
};

const stored_format formats[] = {
    {"geojson", ".geojson", "GeoJSON", true},
    {"shapefile", ".shp", "ESRI Shapefile", false},
    {"geopackage", ".gpkg", "GPKG", false},
    {"wkt_csv", ".csv", nullptr, false},
};

class match_across_formats : public ::testing::TestWithParam<stored_format> {};

TEST_P(match_across_formats, gives_the_rows_of_the_same_shapes_as_polygon_text) {
    const stored_format& format = GetParam();
    scratch_directory dir;
    dir.write("map.txt", polygon_text(map_rings));
    dir.write("candidates.txt", polygon_text(candidate_rings));
    const run_result plain = tools(dir, {"match", "map.txt", "candidates.txt"});
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    ASSERT_EQ(split(plain.out, '\n').size(), 1 + candidate_rings.size());

    const std::string map_file = std::string("map") + format.extension;
    const std::string candidate_file = std::string("candidates") + format.extension;
    if (format.driver == nullptr) {
        dir.write(map_file, wkt_csv(map_rings));
        dir.write(candidate_file, wkt_csv(candidate_rings));
    } else {
        OGRSpatialReferenceH utm = nullptr;
        if (format.in_utm) {
            utm = OSRNewSpatialReference(nullptr);
            ASSERT_EQ(OSRImportFromEPSG(utm, 32633), OGRERR_NONE);
        }
        write_layer((dir.path() / map_file).string(), format.driver, map_rings, utm);
        write_layer((dir.path() / candidate_file).string(), format.driver, candidate_rings, utm);
        if (utm != nullptr) OSRDestroySpatialReference(utm);
    }
    const run_result stored = tools(dir, {"match", map_file, candidate_file, "--id-field", "name"});
    ASSERT_EQ(stored.exit_status, 0) << stored.err;
    EXPECT_EQ(stored.out, plain.out);
}

INSTANTIATE_TEST_SUITE_P(formats, match_across_formats, ::testing::ValuesIn(formats),
                         [](const auto& row) { return std::string(row.param.name); });

// Footprints some hundred metres across near 60 degrees north, in UTM zone
// 33 and, carried by OGR, in longitude and latitude: each shape is
// projected about its own centre, so both layers must name the same map
// shapes with the same scale and turn.
std::vector<ring> utm_rings(const std::vector<ring>& rings, double east, double north, double size) {
    std::vector<ring> placed;
    for (const ring& r : rings) {
        ring moved;
        for (const auto& [x, y] : r) moved.push_back({east + x * size, north + y * size});
        placed.push_back(moved);
        east += 60 * size;
    }
    return placed;
}

std::vector<ring> to_lon_lat(std::vector<ring> rings, OGRSpatialReferenceH utm, OGRSpatialReferenceH wgs84) {
    OGRCoordinateTransformationH to_geographic = OCTNewCoordinateTransformation(utm, wgs84);
    for (ring& r : rings)
        for (auto& [x, y] : r) OCTTransform(to_geographic, 1, &x, &y, nullptr);
    OCTDestroyCoordinateTransformation(to_geographic);
    return rings;
}

// Map shape i lies at (500000 + 600 i, 6650000) + 10 map_rings[i], its
// candidate at (501000 + 600 i, 6652000) + 10 candidate_rings[i]; the area
// centroids are the L's (12.5, 7.5) and (85, 75), the triangles' (40/3, 10)
// and (-10/3, 10), the houses' (10, 65/7) and (15, 16/7).
struct centre_move {
    double dx, dy;
};
const centre_move centre_moves[] = {
    {500125.0 - 501850.0, 6650075.0 - 6652750.0},
    {500600.0 + 400.0 / 3 - (501600.0 - 100.0 / 3), 6650100.0 - 6652100.0},
    {501300.0 - 502350.0, 6650000.0 + 650.0 / 7 - (6652000.0 + 160.0 / 7)},
};

TEST(match_lon_lat_and_utm, name_the_same_map_shapes_with_the_same_transform_and_move) {
    GDALAllRegister();
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRImportFromEPSG(utm, 32633), OGRERR_NONE);
    ASSERT_EQ(OSRImportFromEPSG(wgs84, 4326), OGRERR_NONE);
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);

    const std::vector<ring> maps = utm_rings(map_rings, 500000, 6650000, 10);
    const std::vector<ring> candidates = utm_rings(candidate_rings, 501000, 6652000, 10);
    scratch_directory dir;
    write_layer((dir.path() / "map_utm.gpkg").string(), "GPKG", maps, utm);
    write_layer((dir.path() / "map_lon_lat.gpkg").string(), "GPKG", to_lon_lat(maps, utm, wgs84), wgs84);
    write_layer((dir.path() / "candidates.gpkg").string(), "GPKG", candidates, utm);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(wgs84);

    const run_result in_utm = tools(dir, {"match", "map_utm.gpkg", "candidates.gpkg", "--id-field", "name"});
    const run_result in_degrees =
        tools(dir, {"match", "map_lon_lat.gpkg", "candidates.gpkg", "--id-field", "name"});
    ASSERT_EQ(in_utm.exit_status, 0) << in_utm.err;
    ASSERT_EQ(in_degrees.exit_status, 0) << in_degrees.err;
    const std::vector<std::string> utm_rows = split(in_utm.out, '\n');
    const std::vector<std::string> degree_rows = split(in_degrees.out, '\n');
    ASSERT_EQ(utm_rows.size(), 1 + candidates.size());
    ASSERT_EQ(degree_rows.size(), utm_rows.size());
    for (std::size_t i = 1; i < utm_rows.size(); ++i) {
        const std::vector<std::string> a = fields_of(utm_rows[i]);
        const std::vector<std::string> b = fields_of(degree_rows[i]);
        SCOPED_TRACE(utm_rows[i] + "\n" + degree_rows[i]);
        ASSERT_EQ(a.size(), 16u);
        ASSERT_EQ(b.size(), 16u);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], std::to_string(i - 1)) << "each candidate names its own map shape";
        EXPECT_EQ(a[1], b[1]);
        EXPECT_EQ(a[9], b[9]) << "reversed";
        // UTM's scale factor and its grid's turn from north differ from a
        // projection about the shape's own centre by well under a percent
        // and a degree here.
        EXPECT_NEAR(std::stod(a[5]), std::stod(b[5]), 1e-2 * std::stod(a[5]));
        EXPECT_LT(std::abs(std::remainder(std::stod(a[6]) - std::stod(b[6]), 2 * 3.141592653589793)), 0.02);
        // The move of each candidate's centre, worked out by hand from the
        // placed rings' area centroids, in UTM metres; in lon/lat, metres of
        // the projection about the map shape, which differ from UTM's by
        // its scale factor (0.9996) and its grid's turn from north.
        const centre_move& want = centre_moves[i - 1];
        const double distance = std::hypot(want.dx, want.dy);
        EXPECT_NEAR(std::stod(a[12]), want.dx, 1e-6 * distance);
        EXPECT_NEAR(std::stod(a[13]), want.dy, 1e-6 * distance);
        EXPECT_NEAR(std::stod(a[14]), distance, 1e-6 * distance);
        EXPECT_NEAR(std::stod(b[12]), want.dx, 2e-3 * distance);
        EXPECT_NEAR(std::stod(b[13]), want.dy, 2e-3 * distance);
        EXPECT_NEAR(std::stod(b[14]), distance, 1e-3 * distance);
    }
}

}  // namespace
