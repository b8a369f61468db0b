// The GIS formats matches are written in, chosen by the output's extension.
#pragma once

#include <optional>
#include <string>

namespace fdmatch {

enum class vector_format { geojson, geopackage, shapefile, flatgeobuf, kml, gml };

// By the extension of `path`, case-insensitive: .geojson, .gpkg, .shp,
// .fgb, .kml, .gml. None for any other (.csv and .json are tables the
// caller writes).
std::optional<vector_format> vector_format_for(const std::string& path);

// The OGR driver that writes it ("GPKG").
const char* ogr_driver_name(vector_format format);
// For messages: "GeoPackage".
const char* format_title(vector_format format);
// The extension its files are written with, lower case: ".gpkg".
const char* format_extension(vector_format format);

// Whether this GDAL can write it (KML and GML depend on the build).
bool can_write(vector_format format);

}  // namespace fdmatch
