// JSON text of strings that come from files: ids may hold any bytes, and a
// JSON document must be valid UTF-8.
#pragma once

#include <string>

namespace fdmatch {

// Appends `text` as a JSON string, quotes included: quote, backslash and
// control characters escaped, well-formed UTF-8 kept as it is, and each
// byte that does not begin or continue a well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, a cut sequence) replaced by U+FFFD.
void append_json_string(std::string& out, const std::string& text);

}  // namespace fdmatch
