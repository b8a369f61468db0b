// The extensions are the ones GIS programs offer when saving each format.
#include "formats/vector_format.h"

#include <cctype>

namespace fdmatch {

namespace {

bool ends_with_lower(const std::string& path, const std::string& extension) {
    if (path.size() <= extension.size()) return false;
    const std::size_t start = path.size() - extension.size();
    if (path[start - 1] == '/') return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[start + i])) != extension[i]) return false;
    return true;
}

}  // namespace

std::optional<vector_format> vector_format_for(const std::string& path) {
    if (ends_with_lower(path, ".geojson")) return vector_format::geojson;
    if (ends_with_lower(path, ".gpkg")) return vector_format::geopackage;
    if (ends_with_lower(path, ".shp")) return vector_format::shapefile;
    if (ends_with_lower(path, ".fgb")) return vector_format::flatgeobuf;
    return std::nullopt;
}

const char* ogr_driver_name(vector_format format) {
    switch (format) {
    case vector_format::geojson: return "GeoJSON";
    case vector_format::geopackage: return "GPKG";
    case vector_format::shapefile: return "ESRI Shapefile";
    case vector_format::flatgeobuf: return "FlatGeobuf";
    }
    return "";
}

const char* format_title(vector_format format) {
    switch (format) {
    case vector_format::geojson: return "GeoJSON";
    case vector_format::geopackage: return "GeoPackage";
    case vector_format::shapefile: return "Shapefile";
    case vector_format::flatgeobuf: return "FlatGeobuf";
    }
    return "";
}

}  // namespace fdmatch
