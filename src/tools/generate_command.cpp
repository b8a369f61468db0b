// fdmatch-tools generate: synthetic candidates as a polygon file.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_store.h"
#include "tools/candidate_generator.h"
#include "tools/command_input.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/input_options.h"
#include "tools/output_file.h"
#include "tools/polygon_writer.h"

namespace fdmatch {

namespace {

const char* const command = "fdmatch-tools generate";

const char* const help =
    "Usage: fdmatch-tools generate MAP_FILE TRANSFORM_FILE [--noise SIGMA] [-o OUT]\n"
    "Makes candidate polygons from the polygons of MAP_FILE as TRANSFORM_FILE says\n"
    "and writes them as a polygon file, the format fdmatch reads. MAP_FILE may be\n"
    "polygon text or any vector file OGR reads, of at most 40 polygons of at most\n"
    "10000 points (a lon/lat layer's shapes in metres about their own centroids).\n"
    "Either file may be '-', standard input.\n"
    "\n"
    "TRANSFORM_FILE holds the number of candidates (0 to 40), then one line per\n"
    "candidate:  map_element rotate scalex scaley transx transy\n"
    "map_element is a 0-based index into MAP_FILE, a whole number; the other\n"
    "fields are finite numbers; rotate is in degrees,\n"
    "counter-clockwise. Each point is rotated about the origin, then scaled along\n"
    "x and y, then shifted.\n"
    "\n"
    "  --noise SIGMA      add to every x, then to every y, a pseudo-random offset in\n"
    "                     [0, SIGMA); the offsets are never negative, so they also\n"
    "                     move every polygon by about SIGMA/2 in +x and +y. The\n"
    "                     sequence is the same in every run.\n"
    "  -o, --output OUT   write to OUT instead of standard output ('-': the same)\n"
    "  -h, --help         show this help\n";

// Kept apart from help so that generate_command can print the shared input options between the
// two.
const char* const help_end =
    "\n"
    "Reals are written with 17 significant digits, so they read back exactly.\n";

}  // namespace

// Reads the maps, derives the candidates from them in memory, adds the noise, checks the result
// and only then writes. The output_file is made last, so an error in an earlier step is thrown
// before it exists.
int generate_command(const std::vector<std::string>& args) {
    std::vector<known_option> options{{"noise", 0, true}, {"output", 'o', true}};
    const std::vector<known_option> input_options = input_option_list(false);
    options.insert(options.end(), input_options.begin(), input_options.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    // Comes before the operand count is checked, so that --help works without any file named.
    if (line.has("help")) {
        std::fputs(help, stdout);
        std::fputs(input_options_help(false).c_str(), stdout);
        std::fputs(help_end, stdout);
        return 0;
    }
    if (line.operands.size() != 2)
        usage_error(command, "needs MAP_FILE and TRANSFORM_FILE");
    const bool noisy = line.has("noise");
    // The 0.0 is a placeholder: whether noise is added hangs on the option being given, not on
    // sigma, so --noise 0 still runs the noise pass.
    const double sigma = noisy ? real_option(command, "noise", line.value_or("noise", "")) : 0.0;
    if (sigma < 0) usage_error(command, "--noise needs a SIGMA of 0 or more");

    // The empty side means a command of one input: only the plain option names are looked up,
    // which agrees with the list made by input_option_list(false) above.
    const command_input maps =
        read_command_input(line.operands[0], input_reading(command, line, "", "map file"));
    print_message(skipped_note(maps, line.operands[0], "map file"));
    const auto can_polygons = new_polylist();
    can_transform(*maps.polygons, *can_polygons, line.operands[1]);
    if (noisy) {
        // Made afresh for this run and given no seed, in keeping with the help's promise of the
        // same sequence in every run.
        noise_random random;
        add_noise(*can_polygons, sigma, random);
    }

    // Finite transforms of finite points can still overflow (a scale of
    // 1e308); such a candidate is refused before any byte is written, as
    // polygon text must hold finite numbers.
    for (int c = 0; c < can_polygons->num_poly; ++c) {
        // c counts from 0, so the message for the first candidate line of the transform file says
        // candidate 0.
        const poly_type& polygon = can_polygons->list[c];
        // A point at x = 10 with scalex 1e308 would be 1e309, beyond the largest double (about
        // 1.8e308), and becomes infinity. The check stands after add_noise so that it sees the
        // very numbers that would be written.
        for (int j = 0; j < polygon.num_points; ++j)
            if (!std::isfinite(polygon.points[j].x) || !std::isfinite(polygon.points[j].y))
                throw fdmatch_error("error in " + input_label(line.operands[1], "candidate transform file") +
                                    ": candidate " + std::to_string(c) +
                                    " has coordinates that are not finite numbers (the transform overflows)\n");
    }

    // Without -o the path is empty, which stands for standard output.
    output_file out(line.value_or("output", ""));
    write_polygons(out.stream(), *can_polygons);
    // Success is returned only once finish() has come back, so it must stay after the last write.
    out.finish();
    return 0;
}

}  // namespace fdmatch
