// The layer match writes lies over the map in the map's own longitudes: a
// shape given at 200 degrees is written at 200, one at 370 at 370, one
// across the antimeridian in -180..180 as it was given, and a world box
// matches itself and is written as the box it is.
#include <gtest/gtest.h>

#include <cpl_json.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

struct lon_lat {
    double lon, lat;
};

// One feature, id "shape", the ring closed.
std::string geojson_of(const std::vector<lon_lat>& ring) {
    std::string text =
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"name\":\"shape\"},"
        "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    for (std::size_t j = 0; j <= ring.size(); ++j) {
        const lon_lat& p = ring[j % ring.size()];
        char point[80];
        std::snprintf(point, sizeof point, "%s[%.17g,%.17g]", j ? "," : "", p.lon, p.lat);
        text += point;
    }
    return text + "]]}}]}\n";
}

// A quadrilateral of no symmetry about (lon, lat), a degree or two across.
std::vector<lon_lat> patch(double lon, double lat) {
    return {{lon, lat}, {lon + 2, lat}, {lon + 2, lat + 1}, {lon, lat + 1.5}};
}

struct convention_case {
    const char* name;
    std::vector<lon_lat> map;
    std::vector<lon_lat> candidate;
};

class written_longitudes : public testing::TestWithParam<convention_case> {};

TEST_P(written_longitudes, are_the_maps_own) {
    const convention_case& c = GetParam();
    scratch_directory dir;
    dir.write("map.geojson", geojson_of(c.map));
    dir.write("candidate.geojson", geojson_of(c.candidate));
    const run_result r = tools(dir, {"match", "map.geojson", "candidate.geojson", "-o", "out.geojson"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    CPLJSONDocument document;
    ASSERT_TRUE(document.Load((dir.path() / "out.geojson").string()));
    const CPLJSONArray features = document.GetRoot().GetArray("features");
    ASSERT_EQ(features.Size(), 1);
    const CPLJSONObject feature = features[0];
    EXPECT_EQ(feature.GetObj("properties").GetString("map"), "0");
    const CPLJSONArray ring = feature.GetObj("geometry").GetArray("coordinates")[0].ToArray();
    ASSERT_EQ(ring.Size(), static_cast<int>(c.map.size()) + 1);
    for (int j = 0; j < ring.Size(); ++j) {
        const CPLJSONArray point = ring[j].ToArray();
        const lon_lat& expected = c.map[static_cast<std::size_t>(j) % c.map.size()];
        EXPECT_NEAR(point[0].ToDouble(), expected.lon, 1e-6) << j;
        EXPECT_NEAR(point[1].ToDouble(), expected.lat, 1e-6) << j;
    }
}

const std::vector<lon_lat> world = {{-180, -90}, {180, -90}, {180, 90}, {-180, 90}};
const std::vector<lon_lat> across = {{179, 40}, {-179, 40}, {-179, 42}, {179, 41}};
// The same shape in a layer whose longitudes run 0..360.
const std::vector<lon_lat> across_0_to_360 = {{179, 40}, {181, 40}, {181, 42}, {179, 41}};

INSTANTIATE_TEST_SUITE_P(
    conventions, written_longitudes,
    testing::Values(convention_case{"within_180", patch(20, 10), patch(20, 10)},
                    convention_case{"at_200", patch(200, 10), patch(200, 10)},
                    convention_case{"at_370", patch(370, -20), patch(370, -20)},
                    convention_case{"at_minus_200", patch(-200, 50), patch(-200, 50)},
                    convention_case{"at_359_across_360", patch(359, 5), patch(359, 5)},
                    convention_case{"across_the_antimeridian_as_given", across, across},
                    convention_case{"carried_from_20_onto_200", patch(200, 10), patch(20, 10)},
                    convention_case{"carried_from_200_onto_20", patch(20, 10), patch(200, 10)},
                    convention_case{"carried_across_onto_0_to_360", across_0_to_360, across},
                    convention_case{"carried_across_from_0_to_360", across, across_0_to_360},
                    convention_case{"world_box", world, world}),
    [](const testing::TestParamInfo<convention_case>& param) { return std::string(param.param.name); });

}  // namespace
