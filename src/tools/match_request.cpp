/*
 * Turns the match command's arguments into one checked request. The options are parsed against a
 * single list, then the matching options, the reading options of both inputs and the destination
 * are worked out in that order, and the picture's checks come last because they compare its path
 * with the inputs and the destination. A bad value ends in a usage error, which throws, so the
 * code after a check relies on it having passed. An output of unknown extension is only marked
 * during parsing; a separate call refuses it.
 */
#include "tools/match_request.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/text_escaping.h"
#include "formats/shape_reader.h"
#include "tools/angle_conversion.h"
#include "tools/command_line.h"
#include "tools/input_options.h"

namespace fdmatch {

namespace {

// Passed to the parser and to the usage errors, so that they share one command name.
constexpr char command[] = "fdmatch-tools match";

// Caps that keep a typing slip from asking for a million threads or
// re-ranking whole catalogues; the harmonics end where a descriptor does.
constexpr int MAX_THREADS = 1024;
constexpr int MAX_SHORTLIST = 1000;
constexpr int MAX_POOL = 100000;
constexpr int MAX_HARMONICS = 128;

// The option's whole number, with both `low` and `high` allowed. `fallback` is returned without a
// range check, so a caller can pass a value outside the range to stand for an option that was not
// given, as threads does with 0.
int bounded_int(const parsed_command_line& line, const std::string& name, int low, int high,
                int fallback) {
    if (!line.has(name)) return fallback;
    const int value = int_option(command, name, line.value_or(name, ""));
    if (value < low || value > high)
        usage_error(command, "--" + name + " needs a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high) + ", not " + std::to_string(value));
    return value;
}

// The extension with its dot, in lower case: "out.CSV" gives ".csv". A dot before the last slash
// belongs to a directory, so "runs.v2/out" gives an empty string, as does a path without a dot.
std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold for bytes beyond ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Settles the table format or the GIS layer from --output, --format and --output-layer. `asked`
// stays unset when --format is absent, which keeps a default CSV apart from a requested one, so
// only a real request can disagree with the file's extension.
match_destination destination_of(const parsed_command_line& line) {
    match_destination destination;
    destination.path = line.value_or("output", "");
    std::optional<table_format> asked;
    if (line.has("format")) {
        const std::string format = line.value_or("format", "");
        if (format == "csv")
            asked = table_format::csv;
        else if (format == "json")
            asked = table_format::json;
        else
            usage_error(command, "--format needs csv or json, not '" + format + "'");
    }
    destination.overwrite = line.has("overwrite");
    destination.layer_name = line.value_or("output-layer", "");
    if (line.has("output-layer") && destination.layer_name.empty())
        usage_error(command, "--output-layer needs a name");
    // Standard output has no extension to go by, so --format alone decides, with CSV as the
    // default. Returning here leaves `layer` unset and `unknown_extension` false.
    if (destination.path.empty() || destination.path == "-") {
        destination.table = asked.value_or(table_format::csv);
        if (line.has("output-layer")) usage_error(command, "--output-layer names a layer of a GIS output file");
        return destination;
    }
    // A file's extension says what it holds; --format may only agree.
    const std::string extension = lower_extension(destination.path);
    std::optional<table_format> by_name;
    if (extension == ".csv") by_name = table_format::csv;
    if (extension == ".json") by_name = table_format::json;
    destination.layer = vector_format_for(destination.path);
    // Any --format clashes with a GIS file, since its two values both name tables.
    if (destination.layer && asked)
        usage_error(command, "--format " + line.value_or("format", "") + " disagrees with the output file " +
                                 destination.path + ", a " + format_title(*destination.layer));
    if (by_name && asked && *by_name != *asked)
        usage_error(command, "--format " + line.value_or("format", "") + " disagrees with the output file " +
                                 destination.path);
    // A path with no extension at all is not marked: "out" is written as the table --format asks
    // for, or as CSV. "out.txt" is marked even when --format is given.
    destination.unknown_extension = !extension.empty() && !by_name && !destination.layer;
    destination.table = by_name ? *by_name : asked.value_or(table_format::csv);
    if (!destination.layer && line.has("output-layer"))
        usage_error(command, "--output-layer names a layer of a GIS output file, not of the table " +
                                 destination.path);
    return destination;
}

// A finite real above 0 for --NAME.
double positive_real(const parsed_command_line& line, const std::string& name) {
    const std::string text = line.value_or(name, "");
    const double value = real_option(command, name, text);
    // Written as !(value > 0) so that a NaN, which compares false with everything, is refused
    // along with zero and negative numbers.
    if (!(value > 0) || !std::isfinite(value))
        usage_error(command, "--" + name + " needs a number above 0, not '" + text + "'");
    return value;
}

// --same-frame, its search radius, and the fit's bounds, which same-frame
// matching sets unless told otherwise.
void bounds_of(const parsed_command_line& line, match_options& options) {
    options.same_frame = line.has("same-frame");
    if (line.has("search-radius")) {
        if (!options.same_frame) usage_error(command, "--search-radius needs --same-frame");
        options.search_radius = positive_real(line, "search-radius");
    }
    // The same-frame bounds have to be set before --scale-range and --max-rotation are read, so
    // that an explicit option replaces them. Each replaces only its own: --same-frame with
    // --scale-range 0.5:2 takes scales from 0.5 to 2 and keeps the same-frame rotation limit.
    if (options.same_frame) {
        options.min_scale = SAME_FRAME_MIN_SCALE;
        options.max_scale = SAME_FRAME_MAX_SCALE;
        options.max_rotation = deg_to_radian(SAME_FRAME_MAX_ROTATION_DEGREES);
    }
    if (line.has("scale-range")) {
        const std::string text = line.value_or("scale-range", "");
        const std::size_t colon = text.find(':');
        // Exactly one colon is allowed, so "2" and "1:2:3" are both refused before either part is
        // read as a number.
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
            usage_error(command, "--scale-range needs MIN:MAX, two numbers above 0, not '" + text + "'");
        const std::string low_text = text.substr(0, colon), high_text = text.substr(colon + 1);
        const double low = real_option(command, "scale-range", low_text);
        const double high = real_option(command, "scale-range", high_text);
        // MIN may equal MAX, so "1:1" holds the scale at 1. The negated comparisons also refuse a
        // NaN.
        if (!(low > 0) || !std::isfinite(low) || !std::isfinite(high) || !(low <= high))
            usage_error(command, "--scale-range needs MIN:MAX with 0 < MIN <= MAX, not '" + text + "'");
        options.min_scale = low;
        options.max_scale = high;
    }
    if (line.has("max-rotation")) {
        const std::string text = line.value_or("max-rotation", "");
        const double degrees = real_option(command, "max-rotation", text);
        // Both ends are allowed: 0 permits no rotation and 180 becomes pi, as the option is in
        // degrees and the stored limit in radians.
        if (!(degrees >= 0) || !(degrees <= 180))
            usage_error(command, "--max-rotation needs degrees from 0 to 180, not '" + text + "'");
        options.max_rotation = deg_to_radian(degrees);
    }
}

// --shortlist N re-ranks N map shapes chosen from a fixed pool; auto (the
// default) re-ranks as many as the options' default from an adaptive pool,
// auto:CAP bounding that pool at CAP Fourier fits.
void shortlist_of(const parsed_command_line& line, match_options& options) {
    // Without the option, both the shortlist and its reach keep the defaults of match_options.
    if (!line.has("shortlist")) return;
    const std::string text = line.value_or("shortlist", "");
    if (text.compare(0, 4, "auto") == 0) {
        if (text.size() == 4) return;
        // The text is longer than four characters here, so index 4 exists. "auto:500" passes and
        // leaves "500" to be read as the cap, while "automatic" is refused.
        if (text[4] != ':') usage_error(command, "--shortlist needs N, auto or auto:CAP, not '" + text + "'");
        const int cap = int_option(command, "shortlist", text.substr(5));
        if (cap < 1 || cap > MAX_POOL)
            usage_error(command, "--shortlist auto:CAP needs a whole number from 1 to " + std::to_string(MAX_POOL) +
                                     ", not " + std::to_string(cap));
        // Only the reach changes; the number of shapes to re-rank stays at its default.
        options.shortlist_reach = static_cast<std::size_t>(cap);
        return;
    }
    // The fallback of 0 is never used, since the option is known to be present. "20" sets a
    // shortlist of 20, and the reach of 0 below is what marks the pool as fixed.
    options.shortlist = static_cast<std::size_t>(bounded_int(line, "shortlist", 1, MAX_SHORTLIST, 0));
    options.shortlist_reach = 0;
}

// Builds the matching options on top of the defaults of match_options, so a numeric option left
// out mostly keeps the default there. --assign and --orientation instead get theirs here, as the
// texts "best" and "any".
match_options matching_of(const parsed_command_line& line) {
    match_options options;
    const std::string assign = line.value_or("assign", "best");
    if (assign == "best")
        options.assign = assign_mode::best;
    else if (assign == "one-to-one")
        options.assign = assign_mode::one_to_one;
    else
        usage_error(command, "--assign needs best or one-to-one, not '" + assign + "'");

    const std::string orientation = line.value_or("orientation", "any");
    if (orientation == "any")
        options.any_orientation = true;
    else if (orientation == "same")
        options.any_orientation = false;
    else
        usage_error(command, "--orientation needs any or same, not '" + orientation + "'");
    options.allow_mirror = line.has("mirror");

    if (line.has("max-score")) {
        const std::string text = line.value_or("max-score", "");
        const double limit = real_option(command, "max-score", text);
        if (limit < 0) usage_error(command, "--max-score needs a number not below 0, not '" + text + "'");
        options.max_score = limit;
    }
    if (line.has("min-confidence")) {
        const std::string text = line.value_or("min-confidence", "");
        const double least = real_option(command, "min-confidence", text);
        if (!(least >= 0 && least <= 1))
            usage_error(command, "--min-confidence needs a number from 0 to 1, not '" + text + "'");
        options.min_confidence = least;
    }
    options.harmonics = bounded_int(line, "harmonics", 1, MAX_HARMONICS, options.harmonics);
    // 0 stands for a thread count not given; it can't be asked for, because the lowest value
    // accepted is 1.
    options.threads = static_cast<unsigned>(bounded_int(line, "threads", 1, MAX_THREADS, 0));
    shortlist_of(line, options);
    bounds_of(line, options);
    return options;
}

}  // namespace

// Kept apart from parsing so that the caller chooses when this refusal comes relative to its other
// checks. The second test asks the GDAL in use, so a known format can still be refused on one
// installation and accepted on another.
void refuse_unwritable_output(const match_destination& destination) {
    if (destination.unknown_extension)
        usage_error(command, "the output file " + destination.path +
                                 " has an extension of no format written: use .csv, .json, .geojson, .gpkg, "
                                 ".shp, .fgb, .kml or .gml");
    if (destination.layer && !can_write(*destination.layer))
        usage_error(command, std::string("this GDAL can't write ") + format_title(*destination.layer) +
                                 ", the format of the output file " + destination.path);
}

match_request parse_match_request(const std::vector<std::string>& args) {
    // Each entry holds the long name, the short letter or 0 for none, and whether the option takes
    // a value. An option read with has() or value_or() has to be listed here or among the shared
    // input options added below.
    std::vector<known_option> options{
        {"format", 0, true},    {"output", 'o', true},   {"assign", 0, true},
        {"max-score", 0, true}, {"orientation", 0, true}, {"mirror", 0, false},
        {"harmonics", 0, true}, {"threads", 0, true},     {"shortlist", 0, true},
        {"svg", 0, true}, {"output-layer", 0, true}, {"overwrite", 0, false},
        {"same-frame", 0, false}, {"search-radius", 0, true}, {"scale-range", 0, true},
        {"max-rotation", 0, true}, {"min-confidence", 0, true}};
    const std::vector<known_option> reading = input_option_list(true);
    options.insert(options.end(), reading.begin(), reading.end());
    const parsed_command_line line = parse_command_line(command, args, options);
    match_request request;
    // Answered before the operands are counted, so that help can be asked for without naming MAP
    // and CANDIDATES.
    if (line.has("help")) {
        request.help = true;
        return request;
    }
    if (line.operands.size() != 2) usage_error(command, "needs MAP and CANDIDATES");
    request.map_path = line.operands[0];
    request.candidate_path = line.operands[1];
    // There is one standard input stream, and it can't supply two files.
    if (request.map_path == "-" && request.candidate_path == "-")
        usage_error(command, "only one of MAP and CANDIDATES can be standard input");
    request.matching = matching_of(line);
    request.map_reading = input_reading(command, line, "map", "map file");
    request.candidate_reading = input_reading(command, line, "candidate", "candidate file");
    request.destination = destination_of(line);
    if (line.has("svg")) {
        request.svg_path = line.value_or("svg", "");
        if (request.svg_path.empty() || request.svg_path == "-")
            usage_error(command, "--svg needs a file name: standard output holds the rows");
        if (request.map_path == "-" || request.candidate_path == "-")
            usage_error(command, "--svg reads MAP and CANDIDATES again, so neither can be standard input");
        // A pipe or a device gives its bytes once; a path that is not there
        // is left for the reading to refuse, with its own message.
        for (const std::string* input : {&request.map_path, &request.candidate_path}) {
            // With an error code, exists() returns false on failure instead of throwing, so a path
            // that can't be examined skips this check.
            std::error_code failed;
            if (std::filesystem::exists(*input, failed) && !can_read_again(*input))
                usage_error(command, "--svg reads MAP and CANDIDATES again, so neither can be a pipe or a device ("
                                         + shown_name(*input) + ")");
        }
        // The picture's path is neither empty nor "-" by now, so rows going to standard output
        // never trip this test.
        if (request.svg_path == request.destination.path)
            usage_error(command, "--svg and --output name one file, " + request.svg_path);
    }
    return request;
}

}  // namespace fdmatch
