// The project's own polygon text, read strictly and one polygon at a time:
// a polygon count, then for each polygon a point count and one "x y" line
// per point. There is no limit on either count.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/outline.h"
#include "formats/block_line_reader.h"

namespace fdmatch {

// Whether the start of a file looks like polygon text: its first line begins
// with a number. Every other format OGR reads begins otherwise (a brace, a
// tag, a header line of names, binary magic).
bool looks_like_polygon_text(std::string_view start);

// Hands each polygon, with its 0-based index, to `sink` in file order; the
// vector is reused for the next polygon. Refuses, with a format_error
// naming `file_label` ("map file a.txt") and the line: a count that is not a
// whole number (2.5, 0,0, 3 points), a polygon of fewer than two points, a
// point line that is not two finite numbers, a file that ends early, and
// anything but blank lines after the last declared polygon. Returns the
// number of polygons.
std::size_t read_polygon_text(block_line_reader& lines, const std::string& file_label,
                              const std::function<void(std::size_t, std::vector<point2>&)>& sink);

}  // namespace fdmatch
