// The file is read whole: a match table holds a row of a few hundred bytes a
// candidate, and a quoted id may hold a line break, so lines are no unit.
#include "tools/match_result_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"

namespace fdmatch {

namespace {

// One record of the table, with its fields unquoted. `line` is the line the record starts on,
// counted from 1, for use in error messages.
struct record {
    std::vector<std::string> fields;
    int line = 0;
};

// Reads a file, or standard input for "-", into one string of at most `max_size` bytes. Binary
// mode leaves line ends as they are, for records_of to handle. Standard input is never closed
// here, because this function did not open it.
std::string whole_file(const std::string& path, const std::string& label, std::uint64_t max_size) {
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) throw fdmatch_error("error opening " + label + ": " + std::strerror(errno) + "\n");
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    // A table is text, so a NUL byte ends an endless device at its first
    // block; endless text ends at the size limit.
    bool refused = false;
    while (!refused && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        // Tested before the block is appended, so the text never grows past the limit. A file of
        // exactly `max_size` bytes is accepted.
        refused = std::memchr(buffer, '\0', got) != nullptr || text.size() + got > max_size;
        if (!refused) text.append(buffer, got);
    }
    if (refused) {
        if (in != stdin) std::fclose(in);
        // `got` is still the size of the refused block, since the loop stops before another fread,
        // and that block is not in `text`. If the sum is within the limit, a NUL byte must have
        // been the cause. With a limit of 100000, a full second block makes 131072 and gives the
        // size message.
        if (text.size() + got <= max_size)
            throw fdmatch_error("error in " + label + ": it holds a NUL byte, so it is not a table of match\n");
        throw fdmatch_error("error in " + label + ": more than " + std::to_string(max_size) +
                            " bytes, the most read (--max-input-size)\n");
    }
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    if (in != stdin) std::fclose(in);
    if (failed) throw fdmatch_error("error reading " + label + ": " + std::strerror(error != 0 ? error : EIO) + "\n");
    return text;
}

// RFC 4180 records; a line end is LF or CRLF, and a final line end is
// optional.
std::vector<record> records_of(const std::string& text, const std::string& label) {
    // A pass over the characters with two states, inside and outside quotes. `field` collects the
    // current field, `current` the finished fields of the record, and `line` counts line ends in
    // both states.
    std::vector<record> records;
    record current;
    std::string field;
    int line = 1;
    current.line = line;
    bool quoted = false;
    bool any = false;  // the record has begun
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one, so the pair is consumed together:
            // "a""b" yields a"b. A single quote closes the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                field.push_back(c);
            }
            continue;
        }
        // A quote opens a quoted field only at the field's start; after other characters it is
        // kept as an ordinary character.
        if (c == '"' && field.empty()) {
            quoted = true;
            any = true;
        } else if (c == ',') {
            current.fields.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            current.fields.push_back(field);
            field.clear();
            records.push_back(current);
            current = record{};
            current.line = ++line;
            any = false;
        } else {
            field.push_back(c);
            any = true;
        }
    }
    // An unclosed quote swallows the rest of the text, so the message names the line where the
    // record began, not the last one reached.
    if (quoted)
        throw fdmatch_error("error in " + label + " line " + std::to_string(current.line) +
                            ": a quoted field is not closed\n");
    // Adds a last record that has no line end. After a final line end `any` is false, so no empty
    // record is added, while a text ending in "a," still gives the two fields "a" and "".
    if (any) {
        current.fields.push_back(field);
        records.push_back(current);
    }
    return records;
}

// The whole text has to be a number: strtod stops at the x of "1.5x", short of the end, and the
// field is refused. Empty text is tested first because `end` is still null then.
double number_of(const std::string& text, const std::string& column, const std::string& label, int line) {
    char* end = nullptr;
    const double value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size())
        throw fdmatch_error("error in " + label + " line " + std::to_string(line) + ": expected a number for " +
                            column + ", found '" + shown_text(text) + "'\n");
    return value;
}

}  // namespace

std::vector<result_row> read_match_result(const std::string& path, std::uint64_t max_size) {
    const std::string label = "match result " + (path == "-" ? std::string("standard input") : shown_name(path));
    const std::vector<record> records = records_of(whole_file(path, label, max_size), label);
    if (records.empty()) throw fdmatch_error("error in " + label + ": it is empty, not a table of match\n");
    std::map<std::string, std::size_t> column;
    // Columns are found by name, so their order is free and extra ones such as iou do no harm.
    // When a name appears twice, emplace keeps the first.
    for (std::size_t k = 0; k < records[0].fields.size(); ++k) column.emplace(records[0].fields[k], k);
    const char* const needed[] = {"candidate", "map", "score", "scale", "rotation", "shift_x", "shift_y", "mirrored"};
    for (const char* name : needed)
        if (column.count(name) == 0)
            throw fdmatch_error("error in " + label + ": no column " + name +
                                " in its header, so it is not a CSV table of match\n");
    std::vector<result_row> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const record& rec = records[r];
        if (rec.fields.size() == 1 && rec.fields[0].empty()) continue;  // a blank line
        // This check has to come before `at`, which indexes the row's fields by the header's
        // positions and would run past the end of a shorter row.
        if (rec.fields.size() != records[0].fields.size())
            throw fdmatch_error("error in " + label + " line " + std::to_string(rec.line) + ": " +
                                std::to_string(rec.fields.size()) + " fields where the header has " +
                                std::to_string(records[0].fields.size()) + "\n");
        const auto at = [&](const char* name) -> const std::string& { return rec.fields[column.at(name)]; };
        result_row row;
        row.line = rec.line;
        row.candidate = at("candidate");
        row.map = at("map");
        // An empty map marks an unmatched candidate, whose other fields the CSV writer leaves
        // empty too. They are not parsed, as number_of would refuse them; the row keeps its
        // defaults and is still returned.
        if (!row.map.empty()) {
            row.score = number_of(at("score"), "score", label, rec.line);
            row.transform.scale = number_of(at("scale"), "scale", label, rec.line);
            row.transform.rotation = number_of(at("rotation"), "rotation", label, rec.line);
            row.transform.shift_x = number_of(at("shift_x"), "shift_x", label, rec.line);
            row.transform.shift_y = number_of(at("shift_y"), "shift_y", label, rec.line);
            const std::string& mirrored = at("mirrored");
            if (mirrored != "true" && mirrored != "false")
                throw fdmatch_error("error in " + label + " line " + std::to_string(rec.line) +
                                    ": expected true or false for mirrored, found '" + shown_text(mirrored) + "'\n");
            row.mirrored = mirrored == "true";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace fdmatch
