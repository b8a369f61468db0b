// shape_crs and its conversions to and from OGR's spatial references.
#include "formats/shape_crs.h"

#include <string>
#include <utility>

#include <cpl_conv.h>

#include "common/fdmatch_error.h"
#include "formats/crs_objects.h"
#include "formats/gdal_session.h"

namespace fdmatch {

shape_crs shape_crs::from_wkt(std::string wkt, bool geographic, std::string name) {
    shape_crs crs;
    crs.wkt_ = std::move(wkt);
    // A system without text is never geographic, whatever the caller says, so empty() and
    // is_geographic() can't both hold.
    crs.geographic_ = geographic && !crs.wkt_.empty();
    crs.name_ = std::move(name);
    return crs;
}

shape_crs shape_crs::from_definition(const std::string& definition) {
    gdal_session session;
    OGRSpatialReference srs;
    // A definition names a system; it must not make OGR read a file or fetch
    // a URL.
    const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (srs.SetFromUserInput(definition.c_str(), options) != OGRERR_NONE)
        throw fdmatch_error("unknown coordinate system '" + definition +
                               "': " + session.first_failure("OGR does not know it") + "\n",
                           2);
    return describe_srs(srs);
}

srs_ptr make_srs(const shape_crs& crs) {
    // No system gives a null pointer rather than an empty object, so callers have to test for it.
    if (crs.empty()) return nullptr;
    srs_ptr srs(new OGRSpatialReference());
    srs->importFromWkt(crs.wkt().c_str());
    // Keeps x as longitude and y as latitude even for systems such as EPSG:4326, whose definition
    // puts latitude first.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

shape_crs describe_srs(const OGRSpatialReference& srs) {
    char* text = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    srs.exportToWkt(&text, options);
    std::string wkt = text != nullptr ? text : "";
    // OGR allocated the text, so it goes back through CPLFree, and only after the string has taken
    // its copy.
    CPLFree(text);
    const char* name = srs.GetName();
    // A system without a name gives null here, which a std::string can't be built from.
    return shape_crs::from_wkt(std::move(wkt), srs.IsGeographic() != 0, name != nullptr ? name : "");
}

// Two systems count as the same when they differ only in how data axes are mapped or, for
// geographic ones, in axis order. So one made by make_srs, with its longitude-first mapping, still
// matches one that keeps the order of its definition.
bool same_srs(const OGRSpatialReference& a, const OGRSpatialReference& b) {
    const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                   "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    return a.IsSame(&b, options) != 0;
}

}  // namespace fdmatch
