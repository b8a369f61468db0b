#include <cmath>
#include <cstdio>

#include "tools/match_output.h"
#include "tools/text_escaping.h"

namespace fdmatch {

namespace {

void append_real(std::string& text, const char* name, double value) {
    text += ", \"";
    text += name;
    text += "\": ";
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    text += digits;
}

void append_id(std::string& text, const char* name, const std::vector<std::string>& ids,
               std::size_t index) {
    text += ", \"";
    text += name;
    text += "\": ";
    if (index == NO_MATCH)
        text += "null";
    else
        text += json_quoted(ids.at(index));
}

void append_flag(std::string& text, const char* name, bool matched, bool value) {
    text += ", \"";
    text += name;
    text += "\": ";
    text += !matched ? "null" : value ? "true" : "false";
}

}  // namespace

void write_match_json(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids) {
    std::fputs("{\n  \"matches\": [", out);
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const match_row& row = rows[r];
        const bool matched = row.map != NO_MATCH;
        text = r == 0 ? "\n    {\"candidate\": " : ",\n    {\"candidate\": ";
        text += json_quoted(ids.candidates.at(row.candidate));
        append_id(text, "map", ids.maps, row.map);
        // An unmatched row's numbers are NaN, so they come out as null too.
        append_real(text, "score", row.score);
        append_id(text, "second_map", ids.maps, matched ? row.second_map : NO_MATCH);
        append_real(text, "second_score", matched ? row.second_score : NAN);
        append_real(text, "scale", matched ? row.transform.scale : NAN);
        append_real(text, "rotation", matched ? row.transform.rotation : NAN);
        append_real(text, "shift_x", matched ? row.transform.shift_x : NAN);
        append_real(text, "shift_y", matched ? row.transform.shift_y : NAN);
        append_flag(text, "reversed", matched, row.reversed);
        append_flag(text, "mirrored", matched, row.mirrored);
        append_real(text, "rms_distance", matched ? row.rms_distance : NAN);
        append_real(text, "fourier_score", matched ? row.fourier_score : NAN);
        text.push_back('}');
        std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fputs(rows.empty() ? "]\n}\n" : "\n  ]\n}\n", out);
}

}  // namespace fdmatch
