// Writes a polygon list as a polygon text file, the format the reader loads.
#pragma once

#include <cstdio>

#include "polygon/polygon_store.h"

namespace fdmatch {

// The count, then per polygon its point count and one "x y" line per point.
// Reals are written as the table writer writes a number (17 significant
// digits), which reads back to the very same double.
void write_polygons(std::FILE* out, const polylist_type& list);

}  // namespace fdmatch
