// The project's own polygon text as the formats layer reads it: by the
// polygon layer's reader with STREAM_POLICY, one polygon at a time, with no
// limit on either count and no point that is not finite (no shape can be
// described by one).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/outline.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_reader.h"

namespace fdmatch {

// Whether the start of a file looks like polygon text: its first line begins
// with a number, and unless it is DXF's: a whole number alone on the first
// line (a group code) with a line beginning with a capital letter after it
// (SECTION), or 999 (a comment) with anything but a number after it. Every
// other format OGR reads begins otherwise (a brace, a tag, a header line of
// names, binary magic). Polygon text refused for its second line ("1",
// then "five") still goes to the polygon reader and gets its message.
bool looks_like_polygon_text(std::string_view start);
// Whether it begins as DXF does, by the test above.
bool looks_like_dxf(std::string_view start);

// Hands each polygon, with its 0-based index, to `sink` in file order; the
// vector is reused for the next polygon. Refuses with an fdmatch_error
// naming `file_label` ("map file a.txt") and the line what STREAM_POLICY
// refuses: a count that is not a whole number alone on its line (2.5, 0,0,
// 3 points), a polygon of fewer than two points, a point line without two
// numbers or with one that is not finite, a file that ends early, and
// anything but blank lines after the last declared polygon. Returns the
// number of polygons.
std::size_t read_polygon_text(line_reader& lines, const std::string& file_label,
                              const std::function<void(std::size_t, std::vector<point2>&)>& sink);

}  // namespace fdmatch
