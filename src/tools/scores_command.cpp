// fdmatch-tools scores: every pair's fitted transform and score, one row each.
#include <cstdio>
#include <memory>
#include <string>

#include "common/table_writer.h"
#include "common/text_escaping.h"
#include "tools/command_input.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/fit_options.h"
#include "tools/input_options.h"
#include "tools/output_file.h"
#include "tools/pair_scores.h"

namespace fdmatch {

namespace {

const char* const command = "fdmatch-tools scores";

const char* const usage =
    "Usage: fdmatch-tools scores MAP_FILE CANDIDATE_FILE [--fit robust|classic]\n"
    "                            [--harmonics K] [--format csv|json] [-o OUT]\n"
    "                            [--layer NAME] [--id-field NAME] [--where EXPR] ...\n"
    "Matches every candidate polygon against every map polygon, as fdmatch does,\n"
    "in two passes (the second with the files' roles exchanged), and prints one\n"
    "row per pair instead of fdmatch's working values. Either file may be polygon\n"
    "text or any vector file OGR reads (GeoJSON, Shapefile, GeoPackage, FlatGeobuf,\n"
    "KML, CSV with WKT, GML), of at most 40 polygons of at most 10000 points;\n"
    "'-' is standard input. Each shape is the outer ring of a polygon; holes are\n"
    "ignored. Shapes of a lon/lat layer are projected about their own centroids.\n"
    "\n";

const char* const help_options =
    "  --fit robust       the robust fit (default): the global optimum over the\n"
    "                     start-point phase, score = residual / sum of squares\n"
    "                     of the map harmonics (0 perfect, 1 nothing explained),\n"
    "                     the same at every scale\n"
    "  --fit classic      the fit fdmatch runs: every number equals what fdmatch\n"
    "                     prints for the pair, to its six decimals\n"
    "  --harmonics K      harmonics 1 to K take part in the robust fit (1 to 128,\n"
    "                     default 32)\n"
    "  --format csv|json  output format (default csv)\n"
    "  -o, --output OUT   write to OUT instead of standard output\n"
    "  -h, --help         show this help\n";

const char* const help_columns =
    "\n"
    "CSV columns: record,pass,candidate,map,scale,rotation,phase_shift,score.\n"
    "record is 'pair' for each pair, then 'best' for each pass's best pair (its\n"
    "fields empty when no pair of the pass scored). Indexes count from 0; in pass\n"
    "2 'candidate' indexes the map file, as fdmatch counts them; JSON also lists\n"
    "the ids of each file by index (map_ids, candidate_ids). Angles are in\n"
    "radians. Reals carry 17 significant digits; JSON writes a value that is not\n"
    "finite as null.\n";

void write_ids(std::FILE* out, const char* name, const std::vector<std::string>& ids) {
    std::fprintf(out, ",\n  \"%s\": [", name);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (k != 0) std::fputs(", ", out);
        std::fputs(json_quoted(ids[k]).c_str(), out);
    }
    std::fputc(']', out);
}

void csv_fit(csv_row& line, const pair_score& s, double score) {
    line.real(s.scale);
    line.real(s.rotation);
    line.real(s.phase_shift);
    line.real(score);
}

constexpr int best_fields = 6;  // candidate, map and the fit's four reals

void write_csv(std::FILE* out, const file_scores& scores) {
    std::fputs("record,pass,candidate,map,scale,rotation,phase_shift,score\n", out);
    csv_row line;
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = scores.passes[p];
        for (int i = 0; i < pass.cand_count; ++i) {
            for (int j = 0; j < pass.map_count; ++j) {
                line.text("pair");
                line.integer(p + 1);
                line.integer(i);
                line.integer(j);
                const pair_score& s = pass.pairs[i][j];
                csv_fit(line, s, s.score);
                line.write(out);
            }
        }
    }
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = scores.passes[p];
        line.text("best");
        line.integer(p + 1);
        if (pass.best_cand < 0) {
            for (int k = 0; k < best_fields; ++k) line.empty();
        } else {
            line.integer(pass.best_cand);
            line.integer(pass.best_map);
            csv_fit(line, pass.pairs[pass.best_cand][pass.best_map], pass.best_score);
        }
        line.write(out);
    }
}

void json_fit(std::string& text, int candidate, int map, const pair_score& s, double score) {
    text += '{';
    json_integer(text, "candidate", candidate, true);
    json_integer(text, "map", map);
    json_real(text, "scale", s.scale);
    json_real(text, "rotation", s.rotation);
    json_real(text, "phase_shift", s.phase_shift);
    json_real(text, "score", score);
    text += '}';
}

void write_json(std::FILE* out, const file_scores& scores, const fit_choice& choice,
                const std::string& map_file, const std::string& candidate_file,
                const map_and_candidates& inputs) {
    std::fprintf(out, "{\n  \"fit\": \"%s\",\n  \"harmonics\": %d,\n  \"map_file\": ",
                 fit_name(choice.fit), choice.harmonics);
    std::fputs(json_quoted(map_file).c_str(), out);
    std::fputs(",\n  \"candidate_file\": ", out);
    std::fputs(json_quoted(candidate_file).c_str(), out);
    write_ids(out, "map_ids", inputs.maps.ids);
    write_ids(out, "candidate_ids", inputs.candidates().ids);
    std::fputs(",\n  \"passes\": [", out);
    std::string text;
    for (int p = 0; p < 2; ++p) {
        const pass_scores& pass = scores.passes[p];
        std::fprintf(out, "%s\n    {\n      \"pass\": %d,\n      \"pairs\": [", p == 0 ? "" : ",", p + 1);
        bool first = true;
        for (int i = 0; i < pass.cand_count; ++i) {
            for (int j = 0; j < pass.map_count; ++j) {
                text = first ? "\n        " : ",\n        ";
                json_fit(text, i, j, pass.pairs[i][j], pass.pairs[i][j].score);
                std::fwrite(text.data(), 1, text.size(), out);
                first = false;
            }
        }
        std::fprintf(out, "%s],\n      \"best\": ", first ? "" : "\n      ");
        if (pass.best_cand < 0) {
            std::fputs("null", out);
        } else {
            text.clear();
            json_fit(text, pass.best_cand, pass.best_map, pass.pairs[pass.best_cand][pass.best_map],
                     pass.best_score);
            std::fwrite(text.data(), 1, text.size(), out);
        }
        std::fputs("\n    }", out);
    }
    std::fputs("\n  ]\n}\n", out);
}

}  // namespace

int scores_command(const std::vector<std::string>& args) {
    std::vector<known_option> options{
        {"fit", 0, true}, {"harmonics", 0, true}, {"format", 0, true}, {"output", 'o', true}};
    const std::vector<known_option> input_options = input_option_list(true);
    options.insert(options.end(), input_options.begin(), input_options.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    if (line.has("help")) {
        std::fputs(usage, stdout);
        std::fputs(help_options, stdout);
        std::fputs(input_options_help(true), stdout);
        std::fputs(help_columns, stdout);
        return 0;
    }
    if (line.operands.size() != 2) usage_error(command, "needs MAP_FILE and CANDIDATE_FILE");
    const fit_choice choice = read_fit_options(command, line);
    const std::string format = line.value_or("format", "csv");
    if (format != "csv" && format != "json")
        usage_error(command, "--format needs csv or json, not '" + format + "'");

    const read_options map_reading = input_reading(command, line, "map", "map file");
    const read_options candidate_reading = input_reading(command, line, "candidate", "candidate file");

    const map_and_candidates inputs =
        read_map_and_candidates(line.operands[0], map_reading, line.operands[1], candidate_reading);
    std::fputs(skipped_note(inputs.maps, line.operands[0], "map file").c_str(), stderr);
    if (!inputs.same_input)
        std::fputs(skipped_note(inputs.read_candidates, line.operands[1], "candidate file").c_str(), stderr);
    const auto scores = std::make_unique<file_scores>();
    score_lists(*inputs.maps.polygons, *inputs.candidates().polygons, choice.fit, choice.harmonics, *scores);

    output_file out(line.value_or("output", ""));
    if (format == "csv")
        write_csv(out.stream(), *scores);
    else
        write_json(out.stream(), *scores, choice, line.operands[0], line.operands[1], inputs);
    out.finish();
    return 0;
}

}  // namespace fdmatch
