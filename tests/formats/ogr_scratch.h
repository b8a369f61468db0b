// Scratch directories and OGR-built fixtures for the format tests: binary
// formats (Shapefile, GeoPackage, FlatGeobuf) are made from the small text
// fixtures when a test runs rather than committed.
#pragma once

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/outline.h"
#include "common/scratch_directory.h"

namespace ogr_scratch {

inline std::string fixture(const std::string& name) {
    return std::string(FDMATCH_FIXTURES) + "/formats/" + name;
}

using test_support::scratch_directory;

// ogr2ogr, in process: `source` into `target` with `driver`, plus any
// further ogr2ogr arguments.
inline void translate(const std::string& source, const std::string& target, const std::string& driver,
                      std::vector<std::string> extra = {}) {
    GDALAllRegister();
    std::vector<std::string> args = {"-f", driver};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr) throw std::runtime_error("can't open " + source);
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.data(), nullptr);
    int usage_error = 0;
    GDALDatasetH out = GDALVectorTranslate(target.c_str(), nullptr, 1, &in, options, &usage_error);
    GDALVectorTranslateOptionsFree(options);
    GDALClose(in);
    if (out == nullptr) throw std::runtime_error("can't write " + target);
    GDALClose(out);
}

// A layer of polygons with a "name" field, in the system `crs` names (empty:
// none), one feature per outline, ring closed as OGR wants it.
inline void write_polygons(const std::string& path, const std::string& driver, const std::string& crs,
                           const std::vector<fdmatch::outline>& shapes) {
    GDALAllRegister();
    GDALDriverH d = GDALGetDriverByName(driver.c_str());
    GDALDatasetH ds = GDALCreate(d, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr) throw std::runtime_error("can't create " + path);
    OGRSpatialReferenceH srs = nullptr;
    if (!crs.empty()) {
        srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, crs.c_str());
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "shapes", srs, wkbPolygon, nullptr);
    OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
    OGR_L_CreateField(layer, name, TRUE);
    OGR_Fld_Destroy(name);
    for (const fdmatch::outline& shape : shapes) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, shape.id.c_str());
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (const fdmatch::point2& p : shape.points) OGR_G_AddPoint_2D(ring, p.x, p.y);
        OGR_G_AddPoint_2D(ring, shape.points[0].x, shape.points[0].y);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGR_F_SetGeometryDirectly(feature, polygon);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE) throw std::runtime_error("can't write " + path);
        OGR_F_Destroy(feature);
    }
    if (srs != nullptr) OSRRelease(srs);
    GDALClose(ds);
}

}  // namespace ogr_scratch
