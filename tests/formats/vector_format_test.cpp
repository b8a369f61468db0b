// Output formats go by the extension, whatever its case.
#include "formats/vector_format.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using fdmatch::vector_format;

struct extension_case {
    const char* path;
    // Empty where the path names no format to write.
    std::optional<vector_format> format;
};

// The dot in dir.v2 must not be taken for the start of an extension. A name that is nothing but an
// extension, such as .gpkg, gives no format, nor does shp without its dot. Plain .json is not read
// as GeoJSON either.
TEST(vector_format_for, picks_the_format_by_extension_in_any_case) {
    const extension_case cases[] = {
        {"out.geojson", vector_format::geojson}, {"dir.v2/OUT.GPKG", vector_format::geopackage},
        {"m.shp", vector_format::shapefile},     {"m.Fgb", vector_format::flatgeobuf},
        {"m.csv", std::nullopt},                 {"m.json", std::nullopt},
        {"m.KML", vector_format::kml},           {"m.gml", vector_format::gml},
        {"m.kmz", std::nullopt},                 {"m.txt", std::nullopt},
        {"-", std::nullopt},                     {".gpkg", std::nullopt},
        {"dir/.shp", std::nullopt},              {"shp", std::nullopt},
    };
    for (const extension_case& c : cases) EXPECT_EQ(fdmatch::vector_format_for(c.path), c.format) << c.path;
}

}  // namespace
