// fdmatch-tools dxf: one polygon as a DXF polyline.
#include <cstdio>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "contour/resample.h"
#include "polygon/polygon_store.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/dxf_writer.h"
#include "tools/input_source.h"
#include "tools/output_file.h"
#include "tools/strict_polygon_reader.h"

namespace fdmatch {

namespace {

const char* const command = "fdmatch-tools dxf";

const char* const help =
    "Usage: fdmatch-tools dxf POLYGON_FILE [--index I] [--resampled] [-o OUT]\n"
    "Writes one polygon of POLYGON_FILE ('-': standard input) as a 3D POLYLINE of\n"
    "an ASCII DXF file.\n"
    "\n"
    "  --index I          the polygon to write, counted from 0 (default 0)\n"
    "  --resampled        write its 256 samples evenly spaced along its path, as\n"
    "                     fdmatch matches them, instead of its points as read\n"
    "  -o, --output OUT   write to OUT instead of standard output ('-': the same)\n"
    "      --help         show this help\n"
    "\n"
    "Coordinates are written in fixed point with six decimals; z is 1.0 for a\n"
    "point as read. The polyline carries no closed flag: a contour is drawn\n"
    "closed when its last point repeats its first, as every resampled one does.\n";

}  // namespace

int dxf_command(const std::vector<std::string>& args) {
    const parsed_command_line line = parse_command_line(
        command, args, {{"index", 0, true}, {"resampled", 0, false}, {"output", 'o', true}});
    if (line.has("help")) {
        std::fputs(help, stdout);
        return 0;
    }
    if (line.operands.size() != 1) usage_error(command, "needs one POLYGON_FILE");
    const int index = line.has("index") ? int_option(command, "index", line.value_or("index", "")) : 0;
    if (index < 0) usage_error(command, "--index needs an index of 0 or more");

    const std::string& filename = line.operands[0];
    const polylist_ptr polygons = read_polygon_file(filename, "polygon file");
    if (index >= polygons->num_poly)
        throw fdmatch_error(shown_name(filename) + " holds " + std::to_string(polygons->num_poly) +
                            " polygons: there is no polygon " + std::to_string(index) + "\n");
    poly_type& polygon = polygons->list[index];
    if (line.has("resampled")) {
        const auto work = std::make_unique<resample_workspace>();
        resample_polygon(polygon, *work);
    }

    output_file out(line.value_or("output", ""));
    dxf_header(out.stream());
    for (int j = 0; j < polygon.num_points; ++j) dxf_vertex(out.stream(), polygon.points[j]);
    dxf_tail(out.stream());
    out.finish();
    return 0;
}

}  // namespace fdmatch
