// The rows of the CSV and JSON tables the commands write, built in a string:
// a number, a value that is not a number and a field that holds no value
// are spelled one way whichever command writes the table.
//
// - A number is written "%.17g", which reads back to the very same double.
// - CSV: a real is always written as a number, its NaN and infinities as C
//   writes them ("nan", "-nan", "inf", "-inf": the sign of a NaN is the one
//   the computation left, as fdmatch prints it). A field with no value (an
//   unmatched candidate's map and score, a runner-up that does not exist, a
//   best pair of a pass where none scored) is empty. So "nan" is a value
//   the fit computed, an empty field is no value at all.
// - JSON has no literal for NaN or an infinity: a real that is not finite
//   is null, and so is a member with no value. The row tells the two apart:
//   a member with no value belongs to a row whose subject is null too (an
//   unmatched candidate's "map", a missing "second_map").
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace fdmatch {

// `value` as "%.17g" appended to `out`.
void append_number(std::string& out, double value);

// One line of a CSV table: fields separated by commas, a field quoted as
// RFC 4180 asks when it holds a comma, a quote or a line end (its quotes
// doubled); text as valid UTF-8, as in JSON.
class csv_row {
public:
    void text(std::string_view field);
    void integer(long long value);
    void real(double value);
    void flag(bool value);  // true, false
    void empty();           // a field with no value
    // Writes the line with its line feed and starts the next.
    void write(std::FILE* out);

private:
    void separate();

    std::string line_;
    bool first_ = true;
};

// The members of a JSON object, each appended as `, "name": value`; `first`
// leaves out the comma, for the object's first member.
void json_real(std::string& out, const char* name, double value, bool first = false);
void json_integer(std::string& out, const char* name, long long value, bool first = false);
void json_text(std::string& out, const char* name, std::string_view text, bool first = false);
void json_flag(std::string& out, const char* name, bool value, bool first = false);
void json_null(std::string& out, const char* name, bool first = false);  // no value

}  // namespace fdmatch
