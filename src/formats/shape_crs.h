// A coordinate reference system as the shapes of one file refer to it. It
// holds the definition as text, so copies are cheap and any thread may use
// one; GDAL objects are made from it where they are needed.
#pragma once

#include <string>

namespace fdmatch {

class shape_crs {
public:
    // No coordinate system: the coordinates are taken as planar.
    shape_crs() = default;

    // Any definition OGR accepts: "EPSG:4326", WKT, a PROJ string.
    // Throws fdmatch_error (exit status 2) when OGR does not know it.
    static shape_crs from_definition(const std::string& definition);
    // From WKT as OGR exports it; the reader uses this.
    static shape_crs from_wkt(std::string wkt, bool geographic, std::string name);

    bool empty() const { return wkt_.empty(); }
    bool is_geographic() const { return geographic_; }
    // WKT2 of the system, empty when there is none.
    const std::string& wkt() const { return wkt_; }
    // Its name as OGR gives it ("WGS 84 / UTM zone 33N"), for messages.
    const std::string& name() const { return name_; }

private:
    std::string wkt_;
    bool geographic_ = false;
    std::string name_;
};

}  // namespace fdmatch
