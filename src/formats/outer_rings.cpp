// Holes never reach the matcher: an outline is compared by its outer ring.
#include "formats/outer_rings.h"

#include <memory>

namespace fdmatch {

namespace {

void gather(const OGRGeometry& geometry, std::vector<std::vector<point2>>& rings) {
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPolygon:
    case wkbTriangle: {
        const OGRLinearRing* ring = geometry.toPolygon()->getExteriorRing();
        if (ring == nullptr || ring->getNumPoints() == 0) return;
        std::vector<point2> points(static_cast<std::size_t>(ring->getNumPoints()));
        for (int i = 0; i < ring->getNumPoints(); ++i)
            points[static_cast<std::size_t>(i)] = {ring->getX(i), ring->getY(i)};
        rings.push_back(std::move(points));
        return;
    }
    case wkbMultiPolygon:
    case wkbGeometryCollection:
    case wkbMultiSurface:
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            if (part != nullptr) gather(*part, rings);
        return;
    case wkbPolyhedralSurface:
    case wkbTIN: {
        const OGRPolyhedralSurface* surface = geometry.toPolyhedralSurface();
        for (int i = 0; i < surface->getNumGeometries(); ++i) gather(*surface->getGeometryRef(i), rings);
        return;
    }
    default:
        return;
    }
}

}  // namespace

std::vector<std::vector<point2>> outer_rings(const OGRGeometry& geometry) {
    std::vector<std::vector<point2>> rings;
    if (geometry.hasCurveGeometry(TRUE)) {
        const std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
        if (linear) gather(*linear, rings);
    } else {
        gather(geometry, rings);
    }
    return rings;
}

}  // namespace fdmatch
