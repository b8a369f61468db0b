/*
 * Writes a polygon list as text, counts first and then the points, building each point's line in
 * one reused buffer.
 */
#include "tools/polygon_writer.h"

#include <string>

#include "common/table_writer.h"

namespace fdmatch {

void write_polygons(std::FILE* out, const polylist_type& list) {
    std::fprintf(out, "%d\n", list.num_poly);
    std::string line;
    for (int i = 0; i < list.num_poly; ++i) {
        const poly_type& polygon = list.list[i];
        std::fprintf(out, "%d\n", polygon.num_points);
        for (int j = 0; j < polygon.num_points; ++j) {
            // append_number adds to the buffer, so it is emptied for each point.
            line.clear();
            append_number(line, polygon.points[j].x);
            line.push_back(' ');
            append_number(line, polygon.points[j].y);
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), out);
        }
    }
}

}  // namespace fdmatch
