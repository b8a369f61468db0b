// fdmatch-tools dxf: one polygon as a DXF polyline.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "contour/resample.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_store.h"
#include "tools/command_input.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/dxf_writer.h"
#include "tools/input_options.h"
#include "tools/output_file.h"

namespace fdmatch {

namespace {

// Begins each usage error, and is the name that its "try ... --help" hint repeats.
const char* const command = "fdmatch-tools dxf";

// First part of the help; the text on the shared input options is printed between this and
// help_end.
const char* const help =
    "Usage: fdmatch-tools dxf POLYGON_FILE [--index I] [--resampled] [-o OUT]\n"
    "Writes one polygon of POLYGON_FILE ('-': standard input) as a 3D POLYLINE of\n"
    "an ASCII DXF file. POLYGON_FILE may be polygon text or any vector file OGR\n"
    "reads, of at most 40 polygons of at most 10000 points (a lon/lat layer's\n"
    "shapes in metres about their own centroids).\n"
    "\n"
    "  --index I          the polygon to write, counted from 0 (default 0)\n"
    "  --resampled        write its 256 samples evenly spaced along its path, as\n"
    "                     fdmatch matches them, instead of its points as read\n"
    "  -o, --output OUT   write to OUT instead of standard output ('-': the same)\n"
    "  -h, --help         show this help\n";

const char* const help_end =
    "\n"
    "Coordinates are written in fixed point with six decimals; z is 1.0 for a\n"
    "point as read. The polyline carries no closed flag: a contour is drawn\n"
    "closed when its last point repeats its first, as every resampled one does.\n";

}  // namespace

// Runs in a fixed order: parse, read, select, optionally resample, check, and only then open the
// output. Each refusal thus comes before the output is opened, and status 0 is returned only once
// finish() has come back.
int dxf_command(const std::vector<std::string>& args) {
    std::vector<known_option> options{{"index", 0, true}, {"resampled", 0, false}, {"output", 'o', true}};
    // The shared input options join the command's own in one table, so the parser accepts both
    // alike. The help below asks for their text with the same argument.
    const std::vector<known_option> input_options = input_option_list(false);
    options.insert(options.end(), input_options.begin(), input_options.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    // Tested before the operand count, so --help works without a file; an unknown option beside it
    // is still refused, as parsing comes first.
    if (line.has("help")) {
        std::fputs(help, stdout);
        std::fputs(input_options_help(false).c_str(), stdout);
        std::fputs(help_end, stdout);
        return 0;
    }
    if (line.operands.size() != 1) usage_error(command, "needs one POLYGON_FILE");
    const int index = line.has("index") ? int_option(command, "index", line.value_or("index", "")) : 0;
    // Checked before the input is read, so a negative index fails without touching the file.
    if (index < 0) usage_error(command, "--index needs an index of 0 or more");

    const std::string& filename = line.operands[0];
    const command_input input = read_command_input(filename, input_reading(command, line, "", "polygon file"));
    print_message(skipped_note(input, filename, "polygon file"));
    const polylist_ptr& polygons = input.polygons;
    // With 3 polygons the indexes 0 to 2 pass. An empty list refuses even the default 0.
    if (index >= polygons->num_poly)
        throw fdmatch_error(shown_name(filename) + " holds " + std::to_string(polygons->num_poly) +
                            " polygons: there is no polygon " + std::to_string(index) + "\n");
    // The input is const but the polygon it points to is not, which lets resampling overwrite the
    // points in place; the check and the writing below then see the samples.
    poly_type& polygon = polygons->list[index];
    if (line.has("resampled")) {
        const auto work = std::make_unique<resample_workspace>();
        resample_polygon(polygon, *work);
    }

    // Resampling a path whose length is zero or overflows gives nan or inf,
    // which no DXF reader takes as a coordinate: refused before any byte is
    // written.
    for (int j = 0; j < polygon.num_points; ++j) {
        // Runs over points as read as well as over samples, and one bad coordinate refuses the
        // whole polygon.
        const pt_type& p = polygon.points[j];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            throw fdmatch_error("error in " + input_label(filename, "polygon file") + ": polygon " +
                                std::to_string(index) + " ('" + shown_name(input.ids[index]) + "')" +
                                (line.has("resampled") ? " resampled" : "") +
                                " has coordinates that are not finite numbers (its points coincide, or "
                                "its path is too long to measure)\n");
    }

    output_file out(line.value_or("output", ""));
    // These calls must keep this order with nothing written between them. The header and every
    // vertex end with the group code 0, whose value is the first word of the next call: VERTEX for
    // another point, SEQEND for the tail.
    dxf_header(out.stream());
    for (int j = 0; j < polygon.num_points; ++j) dxf_vertex(out.stream(), polygon.points[j]);
    dxf_tail(out.stream());
    out.finish();
    return 0;
}

}  // namespace fdmatch
