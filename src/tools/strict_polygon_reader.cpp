// Counts are whole integers here, where fdmatch reads them like atoi; the
// lines after the last polygon are read to the end, where fdmatch never
// reads them.
#include "tools/strict_polygon_reader.h"

#include "polygon/line_reader.h"
#include "tools/input_source.h"
#include "tools/strict_polygon_lines.h"

namespace fdmatch {

polylist_ptr read_polygon_file(const std::string& path, const std::string& role) {
    const input_source input(path, role);
    line_reader lines(input.stream());
    return read_polygon_lines(lines, input.label());
}

}  // namespace fdmatch
