#include "tools/polygon_writer.h"

namespace fdmatch {

void write_polygons(std::FILE* out, const polylist_type& list) {
    std::fprintf(out, "%d\n", list.num_poly);
    for (int i = 0; i < list.num_poly; ++i) {
        const poly_type& polygon = list.list[i];
        std::fprintf(out, "%d\n", polygon.num_points);
        for (int j = 0; j < polygon.num_points; ++j)
            std::fprintf(out, "%.17g %.17g\n", polygon.points[j].x, polygon.points[j].y);
    }
}

}  // namespace fdmatch
