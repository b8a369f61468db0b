/*
 * Declares the options that govern how inputs are read, turns their parsed values into
 * read_options, and lays out their help. A command passes input_option_list to its parser, then
 * calls input_reading once per input with that input's side; a side's own option is looked up
 * before the shared one. Bad values end in usage_error, under the name of the command. The option
 * list and the help tables are separate, so an option added to one needs its entry in the other.
 */
#include "tools/input_options.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/fdmatch_error.h"
#include "tools/messages.h"

namespace fdmatch {

std::vector<known_option> input_option_list(bool two_inputs) {
    // Each entry is the long name, the short letter (0 for none) and whether a value follows.
    std::vector<known_option> options{{"layer", 0, true}, {"id-field", 0, true},    {"where", 0, true},
                                      {"crs", 0, true},   {"open-option", 0, true}, {"parts", 0, true},
                                      {"max-input-size", 0, true}};
    if (two_inputs)
        options.insert(options.end(), {{"map-layer", 0, true},
                                       {"map-id-field", 0, true},
                                       {"map-where", 0, true},
                                       {"map-crs", 0, true},
                                       {"map-open-option", 0, true},
                                       {"candidate-layer", 0, true},
                                       {"candidate-id-field", 0, true},
                                       {"candidate-where", 0, true},
                                       {"candidate-crs", 0, true},
                                       {"candidate-open-option", 0, true}});
    return options;
}

namespace {

// Turns a definition that can't be read into a usage error that names the option it came from,
// --crs or a side's own form. Nothing is returned after the catch, so this relies on usage_error
// not returning.
shape_crs stated_crs(const std::string& command, const std::string& option, const std::string& definition) {
    try {
        return shape_crs::from_definition(definition);
    } catch (const fdmatch_error& e) {
        // The errors thrown in this program end in a line feed; it is cut here because the text is
        // embedded in another message.
        std::string why = e.what();
        while (!why.empty() && why.back() == '\n') why.pop_back();
        usage_error(command, "--" + option + ": " + why);
    }
}

// A size in bytes: a whole number, or one followed by K, M or G (powers of
// 1024), at least 1.
std::uint64_t size_option(const std::string& command, const std::string& text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    // Remembered rather than acted on at once: value wraps after an overflow and may look small
    // again, so only this flag still tells.
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Asks whether value * 10 + digit would pass UINT64_MAX without computing it. With value
        // 1844674407370955161 a digit 5 gives exactly the maximum, 18446744073709551615, and
        // passes; a digit 6 lowers the bound to 1844674407370955160 and sets the flag.
        if (value > (UINT64_MAX - digit) / 10) overflow = true;
        value = value * 10 + digit;
    }
    int shift = 0;
    // Holds only when exactly one character follows the digits. "4G" stops at i = 1 and takes the
    // unit; "4096" has nothing left over and keeps shift 0; "512MB" has two characters left and is
    // refused below.
    if (i + 1 == text.size()) {
        const char unit = text[i];
        // An unknown unit gives -1 and leaves i short of the end, so the test below refuses the
        // text and the negative shift never reaches the << operator.
        shift = unit == 'K' || unit == 'k' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : -1;
        if (shift > 0) ++i;
    }
    // A lone "K" gets past the first two tests, as i moved over the unit, and is caught by value
    // == 0. The last test keeps the shift from losing high bits: for G the largest number is
    // 17179869183, which is UINT64_MAX >> 30.
    if (i == 0 || i != text.size() || overflow || value == 0 || (shift > 0 && value > (UINT64_MAX >> shift)))
        usage_error(command, "--max-input-size needs a size in bytes of 1 or more (4294967296, 512M, 4G), not '" +
                                 text + "'");
    return value << shift;
}

void print_note(const std::string& line) { print_message(line); }

}  // namespace

// Picks each option's name first and its value second, so that messages can name the option that
// was really used. An option not given reads as an empty string.
read_options input_reading(const std::string& command, const parsed_command_line& line,
                           const std::string& side, const std::string& role) {
    // The option of the side when given, else the shared one.
    const auto chosen_name = [&](const std::string& name) {
        // For side "map", --map-layer wins when it is given, otherwise the name is plain "layer".
        // Presence decides, so a side's option replaces the shared one rather than adding to it.
        return !side.empty() && line.has(side + "-" + name) ? side + "-" + name : name;
    };
    const auto chosen = [&](const std::string& name) { return line.value_or(chosen_name(name), ""); };
    read_options options;
    options.role = role;
    options.layer = chosen("layer");
    options.id_field = chosen("id-field");
    options.where = chosen("where");
    const std::string crs_name = chosen_name("crs");
    // The name for messages about the coordinate system. For side "map" it is --map-crs if that
    // was given, else --crs if that was, and --map-crs again when neither was.
    options.crs_option = "--" + (side.empty() || line.has(crs_name) ? crs_name : side + "-crs");
    if (line.has(crs_name)) options.stated_crs = stated_crs(command, crs_name, line.value_or(crs_name, ""));
    // Also true when no --crs was given at all; stated_crs is then left unset.
    options.stated_for_every_input = !side.empty() && crs_name == "crs";
    std::vector<std::string> open_options;
    if (!side.empty()) open_options = line.all_values(side + "-open-option");
    for (const std::string& shared : line.all_values("open-option")) open_options.push_back(shared);
    for (const std::string& option : open_options) {
        // The key must not be empty, but the value may be: "KEY=" passes and "=x" does not. Only
        // the first equals sign counts, so a value may contain more of them.
        const std::size_t eq = option.find('=');
        if (eq == std::string::npos || eq == 0)
            usage_error(command, "an open option needs KEY=VALUE, not '" + option + "'");
    }
    options.open_options = open_options;
    options.note = print_note;
    if (line.has("max-input-size"))
        options.max_input_size = size_option(command, line.value_or("max-input-size", ""));
    // The value "largest" matches neither branch and leaves options.parts at its default.
    const std::string parts = line.value_or("parts", "largest");
    if (parts == "all")
        options.parts = part_choice::all;
    else if (parts != "largest")
        usage_error(command, "--parts needs largest or all, not '" + parts + "'");
    return options;
}

namespace {

struct help_entry {
    const char* term;  // a line feed in it: the terms take lines of their own
    const char* text;
};

// `text` after `start` (the line so far), wrapped at word boundaries to
// lines of at most 79 characters whose text begins at `column`.
std::string wrapped(std::string start, const std::string& text, std::size_t column) {
    constexpr std::size_t width = 79;
    std::string out;
    std::string line = std::move(start);
    bool line_has_text = false;
    // Words are split at single spaces, and at moves past the space; after the last word it lies
    // beyond the end, which stops the loop.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // The 1 is the space before the word: a line of 70 characters takes a word of 8 (79 in
        // all), while a word of 9 starts a new line. The first word on a line is never tested, so
        // an overlong one stands whole and the loop still advances.
        if (line_has_text && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(column, ' ');
            line_has_text = false;
        }
        if (line_has_text) line += ' ';
        line += word;
        line_has_text = true;
    }
    return out + line + "\n";
}

std::string help_lines(const std::vector<help_entry>& entries, std::size_t column) {
    std::string out;
    for (const help_entry& entry : entries) {
        std::string term = entry.term;
        std::string start;
        const std::size_t last_break = term.rfind('\n');
        if (last_break != std::string::npos) {
            // Terms of their own lines, the text on the line after them.
            std::size_t from = 0;
            for (std::size_t cut = term.find('\n'); cut != std::string::npos; cut = term.find('\n', from)) {
                out += "  " + term.substr(from, cut - from) + "\n";
                from = cut + 1;
            }
            // What follows the last line feed is the final term; the loop above only writes terms
            // that end in one.
            out += "  " + term.substr(from) + "\n";
            start.assign(column, ' ');
        } else {
            start = "  " + term;
            // At column 21, "  --layer NAME" is 14 characters and gets 7 spaces. "  --open-option
            // KEY=VALUE" is 25, leaving no room for a gap, so its text follows after two spaces
            // and only the wrapped lines start at the column.
            start += start.size() + 1 <= column ? std::string(column - start.size(), ' ') : std::string("  ");
        }
        out += wrapped(start, entry.text, column);
    }
    return out;
}

}  // namespace

// The two tables differ in wording where one file or several are meant, and the second adds the
// --map-* and --candidate-* names; the entries in both hold for either kind of command and come
// last.
std::string input_options_help(bool two_inputs, std::size_t column) {
    const std::vector<help_entry> one{
        {"--layer NAME", "the layer to read (default: the first)"},
        {"--id-field NAME", "the field that holds the ids (default: the feature id; polygon text: the 0-based index)"},
        {"--where EXPR", "OGR attribute filter on the features read"},
        {"--crs CRS", "the coordinate system the file's coordinates are in, in its stead or where it gives none: "
                      "EPSG:32633, a WKT or a PROJ string (polygon text takes none)"},
        {"--open-option KEY=VALUE", "an OGR open option of the file's driver (GEOM_POSSIBLE_NAMES=geometry for a "
                                    "CSV, ENCODING=ISO-8859-1 for Latin-1 ids, say); repeatable"},
    };
    const std::vector<help_entry> two{
        {"--layer NAME", "the layer to read (default: the first)"},
        {"--id-field NAME", "the field that holds the ids (default: the feature id; polygon text: the 0-based index)"},
        {"--where EXPR", "OGR attribute filter on the features read"},
        {"--crs CRS", "the coordinate system the files' coordinates are in, in their stead or where they give "
                      "none: EPSG:32633, a WKT or a PROJ string (polygon text is planar and passes it by)"},
        {"--open-option KEY=VALUE", "an OGR open option of the files' drivers (GEOM_POSSIBLE_NAMES=geometry for a "
                                    "CSV, ENCODING=ISO-8859-1 for Latin-1 ids, say); repeatable"},
        {"--map-layer, --map-id-field, --map-where, --map-crs, --map-open-option,\n"
         "--candidate-layer, --candidate-id-field, --candidate-where,\n"
         "--candidate-crs, --candidate-open-option",
         "the same for one input alone"},
    };
    const std::vector<help_entry> both{
        {"--parts largest|all", "a multipolygon gives its largest part (default), or every part as a shape, its id "
                                "suffixed #k"},
        {"--max-input-size SIZE", "the most bytes of a stream (standard input, a FIFO) copied for OGR to read: "
                                  "bytes, or with K, M or G (default 4G); polygon text is read as it comes"},
    };
    return help_lines(two_inputs ? two : one, column) + help_lines(both, column);
}

}  // namespace fdmatch
