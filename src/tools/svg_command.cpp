// fdmatch-tools svg: every map polygon with the candidate that matched it
// best in the first pass, carried onto it by the fitted scale and rotation
// and the difference of the means: in place, or each pair in a cell.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/command_input.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/fit_options.h"
#include "tools/input_options.h"
#include "tools/output_file.h"
#include "tools/pair_scores.h"
#include "tools/svg_match.h"
#include "tools/svg_picture.h"

namespace fdmatch {

namespace {

// Draws matched pairs of polygons as one SVG, by one of two paths. With --from-match the pairs and
// their transforms come from a result table and are laid out as a grid. Otherwise both inputs are
// read, the candidates are scored against the map polygons, and the first pass is drawn in place
// or as a grid. On either path the options are checked first, then the inputs are read, and only
// then is the output opened, written and finished. Errors in the options go to usage_error under
// the command name held here.
const char* const command = "fdmatch-tools svg";

const char* const usage =
    "Usage: fdmatch-tools svg MAP_FILE CANDIDATE_FILE [--fit robust|classic]\n"
    "                         [--harmonics K] [--layout in-place|grid] [-o OUT.svg]\n"
    "                         [--layer NAME] [--id-field NAME] [--where EXPR] ...\n"
    "       fdmatch-tools svg --from-match RESULT.csv MAP CANDIDATES [-o OUT.svg]\n"
    "                         [INPUT OPTIONS]\n"
    "Draws every map polygon and, over each one, the candidate that matched it best\n"
    "in the first pass, carried onto it by the fitted scale and rotation and the\n"
    "difference of the two polygons' means, labelled with both ids and their\n"
    "score. Either file may be polygon text or any vector file OGR reads, of at\n"
    "most 40 polygons of at most 10000 points; '-' is standard input.\n"
    "\n"
    "  --fit robust|classic  the fit, as for 'fdmatch-tools scores' (default\n"
    "                        robust)\n"
    "  --harmonics K         harmonics of the robust fit (1 to 128, default 32)\n"
    "  --layout in-place     every map polygon where it lies (default); a lon/lat\n"
    "                        map's shapes at their centroids' places\n"
    "  --layout grid         each pair in a cell of its own, scaled to fill it,\n"
    "                        ids and score beneath\n"
    "  --from-match RESULT.csv\n"
    "                        draw what 'fdmatch-tools match' found: every matched\n"
    "                        pair of its CSV table in a cell of a grid, the map\n"
    "                        shape and the candidate carried onto it by the row's\n"
    "                        transform, labelled with both ids and the score; any\n"
    "                        number of shapes. MAP, CANDIDATES and the input\n"
    "                        options must be those the match was given\n"
    "  -o, --output OUT.svg  write to OUT.svg instead of standard output\n"
    "  -h, --help            show this help\n";

const char* const help_end = "\nThe picture is an SVG 1.1 file; y points up, as in the polygon files.\n";

// A match's table drawn over the files it came from: the fit is the
// match's, so neither fit option applies, and every pair takes a cell.
int draw_from_match(const parsed_command_line& line) {
    for (const char* option : {"fit", "harmonics"})
        if (line.has(option))
            usage_error(command, std::string("--") + option +
                                     " does not apply with --from-match, which draws the match's own transforms");
    // The fallback is grid here, while svg_command falls back to in-place, so leaving --layout out
    // passes and only a different value given outright is refused. That is also why the message
    // can quote the option's value: the test cannot fail without one.
    if (line.value_or("layout", "grid") != "grid")
        usage_error(command, "--from-match draws a grid, not --layout " + line.value_or("layout", ""));
    // The lines below index operands[0] and operands[1], so they rely on usage_error not
    // returning.
    if (line.operands.size() != 2) usage_error(command, "--from-match needs MAP and CANDIDATES, the match's inputs");
    const std::string table_path = line.value_or("from-match", "");
    const match_files files{line.operands[0], input_reading(command, line, "map", "map file"), line.operands[1],
                            input_reading(command, line, "candidate", "candidate file")};
    // Standard input can be consumed only once, so at most one of the three names may be "-". With
    // "-" for both the table and MAP the count is 2 and the command is refused before anything is
    // read.
    int from_standard_input = 0;
    for (const std::string* path : {&table_path, &files.map_path, &files.candidate_path})
        if (*path == "-") ++from_standard_input;
    if (from_standard_input > 1)
        usage_error(command, "only one of RESULT.csv, MAP and CANDIDATES can be standard input");
    // The table is read under the map's input size limit; the candidate's limit plays no part
    // here.
    const std::vector<result_row> table = read_match_result(table_path, files.map_reading.max_input_size);
    // Every input is read before the output is opened, so -o may name one.
    const match_drawing drawing = read_match_drawing(files, table_path, table);
    output_file out(line.value_or("output", ""));
    write_match_picture(out.stream(), files, drawing);
    // Reached only once the whole picture has been written without an exception, so status 0 also
    // means that finish returned.
    out.finish();
    return 0;
}

}  // namespace

// The order of the branches matters. Help is answered before the operands are counted, so it needs
// no files, and --from-match leaves before the fit options are read, because that path refuses
// them.
int svg_command(const std::vector<std::string>& args) {
    std::vector<known_option> options{
        {"fit", 0, true},    {"harmonics", 0, true}, {"layout", 0, true},
        {"output", 'o', true}, {"from-match", 0, true}};
    // The shared input options are appended to this command's own before parsing, so one parse
    // accepts both kinds. The help below asks for their text with the same argument, true, and the
    // two calls should change together.
    const std::vector<known_option> input_options = input_option_list(true);
    options.insert(options.end(), input_options.begin(), input_options.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    if (line.has("help")) {
        std::fputs(usage, stdout);
        std::fputs(input_options_help(true).c_str(), stdout);
        std::fputs(help_end, stdout);
        return 0;
    }
    if (line.has("from-match")) return draw_from_match(line);
    if (line.operands.size() != 2) usage_error(command, "needs MAP_FILE and CANDIDATE_FILE");
    const fit_choice choice = read_fit_options(command, line);
    const std::string layout = line.value_or("layout", "in-place");
    // Checked before any file is read, so a mistyped layout fails at once rather than after the
    // scoring.
    if (layout != "in-place" && layout != "grid")
        usage_error(command, "--layout needs in-place or grid, not '" + layout + "'");
    const std::string& map_file = line.operands[0];
    const std::string& candidate_file = line.operands[1];
    const read_options map_reading = input_reading(command, line, "map", "map file");
    const read_options candidate_reading = input_reading(command, line, "candidate", "candidate file");

    // Each file is read once: the fit resamples copies, and the vertices
    // as read are drawn.
    const map_and_candidates inputs = read_map_and_candidates(map_file, map_reading, candidate_file, candidate_reading);
    print_message(skipped_note(inputs.maps, map_file, "map file"));
    // When one input serves as both map and candidates, the note above has already covered it, and
    // a second would repeat it.
    if (!inputs.same_input)
        print_message(skipped_note(inputs.read_candidates, candidate_file, "candidate file"));
    const command_input& candidates = inputs.candidates();
    const auto scores = std::make_unique<file_scores>();
    // With the robust fit a candidate is fitted traced either way round.
    score_lists(*inputs.maps.polygons, *candidates.polygons, choice.fit, choice.harmonics, *scores,
                choice.fit == fit_kind::robust ? orientation_choice::any : orientation_choice::same);

    // Only passes[0] is handed on, so the later passes have no influence on which candidate is
    // drawn or on its score. The ids come from the same inputs as the polygons, which keeps both
    // in the same order.
    const match_picture picture{*inputs.maps.polygons, *candidates.polygons, inputs.maps.ids, candidates.ids,
                                inputs.maps.frames, scores->passes[0], choice.fit, map_file, candidate_file};
    // Reading and scoring are both over by now, so a failure in either leaves the output unopened.
    output_file out(line.value_or("output", ""));
    if (layout == "grid")
        write_grid_picture(out.stream(), picture);
    else
        write_in_place_picture(out.stream(), picture);
    out.finish();
    return 0;
}

}  // namespace fdmatch
