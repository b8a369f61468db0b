// fdmatch-tools scores: every pair's fitted transform and score, one row each.
#include <cstdio>
#include <memory>
#include <string>

#include "common/table_writer.h"
#include "common/text_escaping.h"
#include "tools/command_input.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/messages.h"
#include "tools/fit_options.h"
#include "tools/input_options.h"
#include "tools/output_file.h"
#include "tools/pair_scores.h"

namespace fdmatch {

namespace {

// The name handed to the option parsing and to usage_error.
const char* const command = "fdmatch-tools scores";

// The help is printed in four parts: this one, help_options, the shared input options and
// help_columns.
const char* const usage =
    "Usage: fdmatch-tools scores MAP_FILE CANDIDATE_FILE [--fit robust|classic]\n"
    "                            [--harmonics K] [--orientation any|same]\n"
    "                            [--format csv|json] [-o OUT]\n"
    "                            [--layer NAME] [--id-field NAME] [--where EXPR] ...\n"
    "Matches every candidate polygon against every map polygon, as fdmatch does,\n"
    "in two passes (the second with the files' roles exchanged), and prints one\n"
    "row per pair instead of fdmatch's working values. Either file may be polygon\n"
    "text or any vector file OGR reads (GeoJSON, Shapefile, GeoPackage, FlatGeobuf,\n"
    "KML, CSV with WKT, GML), of at most 40 polygons of at most 10000 points;\n"
    "'-' is standard input. Each shape is the outer ring of a polygon; holes are\n"
    "ignored. Shapes of a lon/lat layer are projected about their own centroids.\n"
    "\n";

// The defaults for --orientation given here are those orientation_of applies; the two have to
// change together.
const char* const help_options =
    "  --fit robust       the robust fit (default): the global optimum over the\n"
    "                     start-point phase, score = residual / sum of squares\n"
    "                     of the map harmonics (0 perfect, 1 nothing explained),\n"
    "                     the same at every scale\n"
    "  --fit classic      the fit fdmatch runs: every number equals what fdmatch\n"
    "                     prints for the pair, to its six decimals\n"
    "  --harmonics K      harmonics 1 to K take part in the robust fit (1 to 128,\n"
    "                     default 32)\n"
    "  --orientation any|same  fit each candidate traced either way round and keep\n"
    "                     the better fit of each pair (default with the robust\n"
    "                     fit), or only as traced (default with --fit classic,\n"
    "                     which then prints what fdmatch prints)\n"
    "  --format csv|json  output format (default csv)\n"
    "  -o, --output OUT   write to OUT instead of standard output\n"
    "  -h, --help         show this help\n";

// The column order has to match the header in write_csv and the order in which csv_fit adds its
// fields.
const char* const help_columns =
    "\n"
    "CSV columns: record,pass,candidate,map,scale,rotation,phase_shift,score,\n"
    "reversed, and candidate_id,map_id when an --id-field option is given.\n"
    "record is 'pair' for each pair, then 'best' for each pass's best pair (its\n"
    "fields empty when no pair of the pass scored). Indexes count from 0; in pass\n"
    "2 'candidate' indexes the map file, as fdmatch counts them; JSON also lists\n"
    "the ids of each file by index (map_ids, candidate_ids). reversed is true\n"
    "when the row is the fit of the candidate traced backwards; candidate_id and\n"
    "map_id are the ids of the shapes 'candidate' and 'map' index. Angles are in\n"
    "radians. Reals carry 17 significant digits; JSON writes a value that is not\n"
    "finite as null.\n";

// Starts with a comma, so it has to follow another member of the JSON object. An empty list comes
// out as [].
void write_ids(std::FILE* out, const char* name, const std::vector<std::string>& ids) {
    std::fprintf(out, ",\n  \"%s\": [", name);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (k != 0) std::fputs(", ", out);
        std::fputs(json_quoted(ids[k]).c_str(), out);
    }
    std::fputc(']', out);
}

// What the rows are written from: the scores, and the ids of the shapes
// each pass's indexes count when the rows carry them.
struct score_table {
    // The table holds references, so the scores and both id lists must outlive it.
    const file_scores& scores;
    const std::vector<std::string>& map_ids;
    const std::vector<std::string>& candidate_ids;
    bool with_ids;

    // Pass 2 exchanges the files' roles.
    const std::string& candidate_id(int pass, int i) const { return pass == 0 ? candidate_ids[i] : map_ids[i]; }
    // `pass` counts from 0 here: map_id(1, 3) is candidate_ids[3], as the second pass matches
    // against the candidate file's shapes.
    const std::string& map_id(int pass, int j) const { return pass == 0 ? map_ids[j] : candidate_ids[j]; }
};

// Adds the fields from scale onwards, in the header's order; the caller has already added record,
// pass and the two indexes. The score is a parameter so that a best row shows the pass's
// best_score. `p` counts from 0, while the rows print p + 1.
void csv_fit(csv_row& line, const score_table& table, int p, int i, int j, double score) {
    const pair_score& s = table.scores.passes[p].pairs[i][j];
    line.real(s.scale);
    line.real(s.rotation);
    line.real(s.phase_shift);
    line.real(score);
    line.flag(table.scores.reversed[p][i][j]);
    if (!table.with_ids) return;
    line.text(table.candidate_id(p, i));
    line.text(table.map_id(p, j));
}

// Pair rows of both passes come first, then one best row per pass. With 3 map shapes and 4
// candidates that is 12 + 12 pair rows and 2 best rows.
void write_csv(std::FILE* out, const score_table& table) {
    std::fputs(table.with_ids ? "record,pass,candidate,map,scale,rotation,phase_shift,score,reversed,"
                                "candidate_id,map_id\n"
                              : "record,pass,candidate,map,scale,rotation,phase_shift,score,reversed\n",
               out);
    // candidate, map, the fit's four reals, reversed, and the ids.
    const int best_fields = table.with_ids ? 9 : 7;
    csv_row line;
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = table.scores.passes[p];
        for (int i = 0; i < pass.cand_count; ++i) {
            for (int j = 0; j < pass.map_count; ++j) {
                line.text("pair");
                line.integer(p + 1);
                line.integer(i);
                line.integer(j);
                csv_fit(line, table, p, i, j, pass.pairs[i][j].score);
                line.write(out);
            }
        }
    }
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = table.scores.passes[p];
        line.text("best");
        line.integer(p + 1);
        if (pass.best_cand < 0) {
            // Keeps the row as wide as the header: record and pass plus 9 empty fields make the 11
            // columns with ids, plus 7 the 9 without.
            for (int k = 0; k < best_fields; ++k) line.empty();
        } else {
            line.integer(pass.best_cand);
            line.integer(pass.best_map);
            csv_fit(line, table, p, pass.best_cand, pass.best_map, pass.best_score);
        }
        line.write(out);
    }
}

// Appends one object to `text` without clearing it, so the caller can put a separator in front.
// The fields mirror those of csv_fit, and the score is again passed in for the sake of the best
// pair.
void json_fit(std::string& text, const score_table& table, int p, int i, int j, double score) {
    const pair_score& s = table.scores.passes[p].pairs[i][j];
    text += '{';
    json_integer(text, "candidate", i, true);
    json_integer(text, "map", j);
    json_real(text, "scale", s.scale);
    json_real(text, "rotation", s.rotation);
    json_real(text, "phase_shift", s.phase_shift);
    json_real(text, "score", score);
    json_flag(text, "reversed", table.scores.reversed[p][i][j]);
    if (table.with_ids) {
        json_text(text, "candidate_id", table.candidate_id(p, i));
        json_text(text, "map_id", table.map_id(p, j));
    }
    text += '}';
}

// Writes the object piece by piece, each pair through the reused `text`, so the whole document is
// never held in memory. Commas are written ahead of the item they introduce, which leaves none
// trailing.
void write_json(std::FILE* out, const score_table& table, const fit_choice& choice,
                const std::string& map_file, const std::string& candidate_file) {
    std::fprintf(out, "{\n  \"fit\": \"%s\",\n  \"harmonics\": %d,\n  \"map_file\": ",
                 fit_name(choice.fit), choice.harmonics);
    // File names go through json_quoted because they may hold quotes or backslashes.
    std::fputs(json_quoted(map_file).c_str(), out);
    std::fputs(",\n  \"candidate_file\": ", out);
    std::fputs(json_quoted(candidate_file).c_str(), out);
    write_ids(out, "map_ids", table.map_ids);
    write_ids(out, "candidate_ids", table.candidate_ids);
    std::fputs(",\n  \"passes\": [", out);
    std::string text;
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = table.scores.passes[p];
        std::fprintf(out, "%s\n    {\n      \"pass\": %d,\n      \"pairs\": [", p == 0 ? "" : ",", p + 1);
        // Stays true when the pass has no pairs, because either list is empty; the array then
        // closes as [] on the same line.
        bool first = true;
        for (int i = 0; i < pass.cand_count; ++i) {
            for (int j = 0; j < pass.map_count; ++j) {
                text = first ? "\n        " : ",\n        ";
                json_fit(text, table, p, i, j, pass.pairs[i][j].score);
                std::fwrite(text.data(), 1, text.size(), out);
                first = false;
            }
        }
        std::fprintf(out, "%s],\n      \"best\": ", first ? "" : "\n      ");
        // Without a best pair the indexes are negative and must not reach json_fit, which would
        // look up a pair with them.
        if (pass.best_cand < 0) {
            std::fputs("null", out);
        } else {
            text.clear();
            json_fit(text, table, p, pass.best_cand, pass.best_map, pass.best_score);
            std::fwrite(text.data(), 1, text.size(), out);
        }
        std::fputs("\n    }", out);
    }
    std::fputs("\n  ]\n}\n", out);
}

// Needs the fit already read, since the default depends on it. A value given on the command line
// wins over that default with either fit.
orientation_choice orientation_of(const parsed_command_line& line, const fit_choice& choice) {
    // The classic fit tries the trace as read unless told otherwise, so that
    // it prints what fdmatch prints.
    const std::string fallback = choice.fit == fit_kind::classic ? "same" : "any";
    const std::string orientation = line.value_or("orientation", fallback);
    if (orientation == "any") return orientation_choice::any;
    if (orientation != "same") usage_error(command, "--orientation needs any or same, not '" + orientation + "'");
    return orientation_choice::same;
}

}  // namespace

// Works in a fixed order: the options are checked, the inputs read, the pairs scored, and then the
// output is opened and written. A mistyped option is thus reported before a long read or fit
// begins, and a failed read leaves an existing output file alone.
int scores_command(const std::vector<std::string>& args) {
    // Each entry gives the long name, the short letter (0 for none) and whether the option takes a
    // value.
    std::vector<known_option> options{
        {"fit", 0, true}, {"harmonics", 0, true}, {"orientation", 0, true}, {"format", 0, true},
        {"output", 'o', true}};
    // The same `true` goes to input_options_help below, so the options accepted and those shown in
    // the help stay in step.
    const std::vector<known_option> input_options = input_option_list(true);
    options.insert(options.end(), input_options.begin(), input_options.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    // Comes before the operand check, so --help works without file names.
    if (line.has("help")) {
        std::fputs(usage, stdout);
        std::fputs(help_options, stdout);
        std::fputs(input_options_help(true).c_str(), stdout);
        std::fputs(help_columns, stdout);
        return 0;
    }
    // The order matters: operand 0 is the map and operand 1 the candidates, here and in the
    // reading, the notes and the JSON.
    if (line.operands.size() != 2) usage_error(command, "needs MAP_FILE and CANDIDATE_FILE");
    const fit_choice choice = read_fit_options(command, line);
    const orientation_choice orientation = orientation_of(line, choice);
    const std::string format = line.value_or("format", "csv");
    if (format != "csv" && format != "json")
        usage_error(command, "--format needs csv or json, not '" + format + "'");

    // Both sets of input options are worked out before either file is opened.
    const read_options map_reading = input_reading(command, line, "map", "map file");
    const read_options candidate_reading = input_reading(command, line, "candidate", "candidate file");

    const map_and_candidates inputs =
        read_map_and_candidates(line.operands[0], map_reading, line.operands[1], candidate_reading);
    // Goes to standard error, so it does not mix with a table written to standard output.
    print_message(skipped_note(inputs.maps, line.operands[0], "map file"));
    // When one input serves as both files, a second note would repeat the first.
    if (!inputs.same_input)
        print_message(skipped_note(inputs.read_candidates, line.operands[1], "candidate file"));
    // Kept on the heap because of its size: the reversed flags alone take 2 * MAX_POLYGONS *
    // MAX_POLYGONS entries, however few shapes are read.
    const auto scores = std::make_unique<file_scores>();
    score_lists(*inputs.maps.polygons, *inputs.candidates().polygons, choice.fit, choice.harmonics, *scores,
                orientation);
    // One id option for either file is enough to add both id columns. The JSON lists map_ids and
    // candidate_ids are written regardless.
    const bool with_ids = line.has("id-field") || line.has("map-id-field") || line.has("candidate-id-field");
    // Refers to `scores` and `inputs`, which both live until the function returns.
    const score_table table{*scores, inputs.maps.ids, inputs.candidates().ids, with_ids};

    // With no -o the path is empty, which means standard output.
    output_file out(line.value_or("output", ""));
    if (format == "csv")
        write_csv(out.stream(), table);
    else
        write_json(out.stream(), table, choice, line.operands[0], line.operands[1]);
    // Must be reached for the result to count: until then a regular file exists just under its
    // temporary name, which the destructor would remove. It also throws if an earlier write
    // failed, so 0 is returned for a complete table.
    out.finish();
    return 0;
}

}  // namespace fdmatch
