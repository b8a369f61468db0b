// Every polygon of a geometry with its holes; outer_rings() keeps the first
// ring of each, so that part k of one is part k of the other.
#include "formats/polygon_parts.h"

#include <memory>

namespace fdmatch {

namespace {

// The vector is sized up front and filled by index, giving one entry per stored point.
ring_points points_of(const OGRLinearRing& ring) {
    ring_points points(static_cast<std::size_t>(ring.getNumPoints()));
    for (int i = 0; i < ring.getNumPoints(); ++i) points[static_cast<std::size_t>(i)] = {ring.getX(i), ring.getY(i)};
    return points;
}

// Appends depth first, so nested collections come out flat and in stored order. wkbFlatten drops
// the Z and M variants, letting a polygon with heights take the same case as a flat one.
void gather(const OGRGeometry& geometry, std::vector<std::vector<ring_points>>& polygons) {
    switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPolygon:
    case wkbTriangle: {
        const OGRPolygon* polygon = geometry.toPolygon();
        const OGRLinearRing* outer = polygon->getExteriorRing();
        // Without an outer ring the whole polygon is dropped, holes too. Each entry therefore has
        // at least one ring, which outer_rings() relies on when it takes front().
        if (outer == nullptr || outer->getNumPoints() == 0) return;
        std::vector<ring_points> rings{points_of(*outer)};
        for (int i = 0; i < polygon->getNumInteriorRings(); ++i) {
            const OGRLinearRing* hole = polygon->getInteriorRing(i);
            if (hole != nullptr && hole->getNumPoints() > 0) rings.push_back(points_of(*hole));
        }
        polygons.push_back(std::move(rings));
        return;
    }
    case wkbMultiPolygon:
    case wkbGeometryCollection:
    case wkbMultiSurface:
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            if (part != nullptr) gather(*part, polygons);
        return;
    case wkbPolyhedralSurface:
    case wkbTIN: {
        const OGRPolyhedralSurface* surface = geometry.toPolyhedralSurface();
        for (int i = 0; i < surface->getNumGeometries(); ++i) gather(*surface->getGeometryRef(i), polygons);
        return;
    }
    default:
        return;
    }
}

}  // namespace

std::vector<std::vector<ring_points>> polygon_parts(const OGRGeometry& geometry) {
    std::vector<std::vector<ring_points>> polygons;
    if (geometry.hasCurveGeometry(TRUE)) {
        // getLinearGeometry returns a new geometry that the caller owns. The points are copied out
        // before it is freed.
        const std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
        if (linear) gather(*linear, polygons);
    } else {
        gather(geometry, polygons);
    }
    return polygons;
}

// Works by exclusion: a MultiPolygon with a single member answers true although polygon_parts()
// gives at most one part for it, and so does any kind other than the three named.
bool holds_many_polygons(const OGRGeometry& geometry) {
    const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    return type != wkbPolygon && type != wkbTriangle && type != wkbCurvePolygon;
}

}  // namespace fdmatch
