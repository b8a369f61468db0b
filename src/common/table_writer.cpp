/*
 * Builds table rows as text: CSV fields gather in a row object until it is written to a stream,
 * while JSON members are appended straight to the caller's string. Both sides share one number
 * format, and each puts its separator before a value, so no trailing comma has to be removed. The
 * braces around JSON members are the caller's to add.
 */
#include "common/table_writer.h"

#include <cmath>

#include "common/text_escaping.h"

namespace fdmatch {

namespace {

// The name goes out unescaped, so it must need no escaping in JSON.
void member(std::string& out, const char* name, bool first) {
    if (!first) out += ", ";
    out += '"';
    out += name;
    out += "\": ";
}

}  // namespace

void append_number(std::string& out, double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    out += digits;
}

void csv_row::separate() {
    // Every field, even an empty one, passes through here first: text "a", empty, integer 3 gives
    // a,,3.
    if (!first_) line_.push_back(',');
    first_ = false;
}

void csv_row::text(std::string_view text) {
    separate();
    const std::string field = valid_utf8(text);
    // The field a"b,c holds a comma and a quote, so it becomes "a""b,c".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line_ += field;
        return;
    }
    line_.push_back('"');
    for (const char c : field) {
        if (c == '"') line_.push_back('"');
        line_.push_back(c);
    }
    line_.push_back('"');
}

void csv_row::integer(long long value) {
    separate();
    line_ += std::to_string(value);
}

void csv_row::real(double value) {
    separate();
    append_number(line_, value);
}

void csv_row::flag(bool value) {
    separate();
    line_ += value ? "true" : "false";
}

void csv_row::empty() { separate(); }

void csv_row::write(std::FILE* out) {
    line_.push_back('\n');
    std::fwrite(line_.data(), 1, line_.size(), out);
    // Clearing the line and first_ together lets the same object build the next row.
    line_.clear();
    first_ = true;
}

void json_real(std::string& out, const char* name, double value, bool first) {
    member(out, name, first);
    if (std::isfinite(value))
        append_number(out, value);
    else
        out += "null";
}

void json_integer(std::string& out, const char* name, long long value, bool first) {
    member(out, name, first);
    out += std::to_string(value);
}

void json_text(std::string& out, const char* name, std::string_view text, bool first) {
    member(out, name, first);
    out += json_quoted(text);
}

void json_flag(std::string& out, const char* name, bool value, bool first) {
    member(out, name, first);
    out += value ? "true" : "false";
}

void json_null(std::string& out, const char* name, bool first) {
    member(out, name, first);
    out += "null";
}

}  // namespace fdmatch
