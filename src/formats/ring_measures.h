// Area and centre of a ring, in plane coordinates and in longitude/latitude.
// They choose which part of a multipolygon is the largest and about which
// point a geographic shape is projected.
#pragma once

#include <vector>

#include "common/outline.h"
#include "common/ring_area.h"  // signed_area, area_centroid

namespace fdmatch {

// Longitudes of a ring that crosses the antimeridian, shifted by 360 degrees
// where needed so that the ring is one piece: a ring whose longitudes span
// more than 180 degrees is taken to cross it.
std::vector<point2> unwrapped_longitudes(const std::vector<point2>& ring);

// The centroid of a ring given as (longitude, latitude) in degrees,
// longitude brought back into [-180, 180).
point2 geographic_centroid(const std::vector<point2>& ring);

// The area of a ring in (longitude, latitude), in square degrees of the
// equator: each degree of longitude shrinks with the cosine of the latitude,
// so parts far apart in latitude rank as their true sizes do.
double geographic_area(const std::vector<point2>& ring);

}  // namespace fdmatch

namespace fdmatch {

// Drops the last point of a ring that repeats its first: every format but
// polygon text closes rings so, and a shape must come out the same from
// each. A ring of two points is left as it is.
void drop_closing_point(std::vector<point2>& ring);

}  // namespace fdmatch
