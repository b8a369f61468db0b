// The two conversions of the polygon file: a count read like atoi, and a
// point line read like sscanf(line, " %lf %lf").
#pragma once

#include <string_view>

namespace fdmatch {

// Leading decimal integer after white space and an optional sign. False when
// the line holds none. A magnitude beyond the range of int saturates at
// 2147483647 (or its negative), which lies outside every capacity anyway.
// `written`, when given, receives the sign and digits as the line has them.
bool scan_count(std::string_view line, long long& value, std::string_view* written = nullptr);

// What sscanf(line, " %lf %lf", x, y) returns and stores, the line being
// taken as a C string (a NUL byte ends it). Plain decimal numbers are
// converted with a correctly rounded parser; anything else is handed to
// sscanf itself, so both agree on every input.
int scan_two_reals(std::string_view line, double& x, double& y);

}  // namespace fdmatch
