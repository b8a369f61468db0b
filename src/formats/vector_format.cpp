// The extensions are the ones GIS programs offer when saving each format.
#include "formats/vector_format.h"

#include <cctype>

#include <gdal_priv.h>

#include "formats/gdal_session.h"

namespace fdmatch {

namespace {

// Only the path's characters are lowered, so the extension has to be given in lower case: "A.SHP"
// matches ".shp", but nothing would match ".SHP".
bool ends_with_lower(const std::string& path, const std::string& extension) {
    // Also refuses a path that is nothing but the extension, and so makes sure that start is at
    // least 1 for the look at the character before it.
    if (path.size() <= extension.size()) return false;
    const std::size_t start = path.size() - extension.size();
    // In "out/.shp" the extension is the whole file name, with no stem before it, so it doesn't
    // count.
    if (path[start - 1] == '/') return false;
    // The cast matters for bytes above 127: tolower is undefined for negative values, which a
    // plain char may hold.
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[start + i])) != extension[i]) return false;
    return true;
}

}  // namespace

// Only the end of the path counts, so "a.shp.kml" is KML. No extension here is the ending of
// another, so the order of the tests doesn't matter.
std::optional<vector_format> vector_format_for(const std::string& path) {
    if (ends_with_lower(path, ".geojson")) return vector_format::geojson;
    if (ends_with_lower(path, ".gpkg")) return vector_format::geopackage;
    if (ends_with_lower(path, ".shp")) return vector_format::shapefile;
    if (ends_with_lower(path, ".fgb")) return vector_format::flatgeobuf;
    if (ends_with_lower(path, ".kml")) return vector_format::kml;
    if (ends_with_lower(path, ".gml")) return vector_format::gml;
    return std::nullopt;
}

// These strings are looked up in GDAL's driver manager by can_write, so they must be GDAL's own
// short names, not titles for people.
const char* ogr_driver_name(vector_format format) {
    switch (format) {
    case vector_format::geojson: return "GeoJSON";
    case vector_format::geopackage: return "GPKG";
    case vector_format::shapefile: return "ESRI Shapefile";
    case vector_format::flatgeobuf: return "FlatGeobuf";
    case vector_format::kml: return "KML";
    case vector_format::gml: return "GML";
    }
    // Reached only by a value outside the enumerators; a new format needs its case in each of
    // these switches.
    return "";
}

// Differs from the driver name for GeoPackage ("GPKG") and Shapefile ("ESRI Shapefile").
const char* format_title(vector_format format) {
    switch (format) {
    case vector_format::geojson: return "GeoJSON";
    case vector_format::geopackage: return "GeoPackage";
    case vector_format::shapefile: return "Shapefile";
    case vector_format::flatgeobuf: return "FlatGeobuf";
    case vector_format::kml: return "KML";
    case vector_format::gml: return "GML";
    }
    return "";
}

// Keep in step with vector_format_for, so that a path built with this extension is recognised as
// the same format.
const char* format_extension(vector_format format) {
    switch (format) {
    case vector_format::geojson: return ".geojson";
    case vector_format::geopackage: return ".gpkg";
    case vector_format::shapefile: return ".shp";
    case vector_format::flatgeobuf: return ".fgb";
    case vector_format::kml: return ".kml";
    case vector_format::gml: return ".gml";
    }
    return "";
}

bool can_write(vector_format format) {
    gdal_session session;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(ogr_driver_name(format));
    // The driver is null when the build lacks it. One that can only read, or only copy an existing
    // dataset, has no create capability and fails the second test.
    return driver != nullptr && driver->GetMetadataItem(GDAL_DCAP_CREATE) != nullptr &&
           driver->GetMetadataItem(GDAL_DCAP_VECTOR) != nullptr;
}

}  // namespace fdmatch
