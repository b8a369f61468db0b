// Loads a polygon text file into a polygon list.
//
// The file holds a polygon count, then for each polygon a point count and
// one "x y" line per point. A file that ends early or holds a count or point
// the format does not allow is refused with an fdmatch_error naming the file
// and line; nothing is ever made up for what the file does not hold.
#pragma once

#include <cstdio>

#include "polygon/polygon_store.h"

namespace fdmatch {

// Loads `filename` into `target`. Throws fdmatch_error when the file can't
// be opened or is refused; `target` may then hold part of the file.
void load_polygons(polylist_type& target, const char* filename);

// Loads from an open stream; `filename` only names it in messages.
void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename);

}  // namespace fdmatch
