// Loads a polygon text file into a polygon list.
//
// The file holds a polygon count, then for each polygon a point count and
// one "x y" line per point. A file that ends early or holds a count or point
// the format does not allow is refused with an fdmatch_error naming the file
// and line; nothing is ever made up for what the file does not hold.
#pragma once

#include <cstddef>
#include <cstdio>

#include "polygon/polygon_store.h"
#include "polygon/windowed_polygon_reader.h"

namespace fdmatch {

// How a file is read. With more than one thread a regular file is read a
// window at a time and its points converted on every thread; the result and
// every message are those of the reading on one thread.
struct load_options {
    int threads = 1;
    std::size_t window_bytes = DEFAULT_LOAD_WINDOW;
};

// Loads `filename` into `target`. Throws fdmatch_error when the file can't
// be opened or is refused; `target` may then hold part of the file.
void load_polygons(polylist_type& target, const char* filename);
void load_polygons(polylist_type& target, const char* filename, const load_options& options);

// Loads from an open stream; `filename` only names it in messages.
void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename);
void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename,
                        const load_options& options);

}  // namespace fdmatch
