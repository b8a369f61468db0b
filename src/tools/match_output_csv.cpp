#include <cmath>
#include <cstdio>

#include "tools/match_output.h"

namespace fdmatch {

namespace {

constexpr char header[] =
    "candidate,map,score,second_map,second_score,scale,rotation,shift_x,shift_y,reversed,mirrored,"
    "rms_distance\n";

// RFC 4180: a field with a separator, a quote or a line end is quoted, its
// quotes doubled.
void append_field(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line.push_back('"');
    for (const char c : text) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

void append_real(std::string& line, double value) {
    line.push_back(',');
    if (!std::isfinite(value)) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    line += text;
}

}  // namespace

void write_match_csv(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids) {
    std::fputs(header, out);
    std::string line;
    for (const match_row& row : rows) {
        line.clear();
        append_field(line, ids.candidates.at(row.candidate));
        line.push_back(',');
        if (row.map == NO_MATCH) {
            line += ",,,,,,,,,,\n";
            std::fwrite(line.data(), 1, line.size(), out);
            continue;
        }
        append_field(line, ids.maps.at(row.map));
        append_real(line, row.score);
        line.push_back(',');
        if (row.second_map != NO_MATCH) append_field(line, ids.maps.at(row.second_map));
        append_real(line, row.second_score);
        append_real(line, row.transform.scale);
        append_real(line, row.transform.rotation);
        append_real(line, row.transform.shift_x);
        append_real(line, row.transform.shift_y);
        line += row.reversed ? ",true" : ",false";
        line += row.mirrored ? ",true" : ",false";
        append_real(line, row.rms_distance);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

}  // namespace fdmatch
