// Text from outside (file names, above all) made safe for the XML and JSON
// the commands write: valid UTF-8 whatever bytes a name holds.
#pragma once

#include <string>
#include <string_view>

namespace fdmatch {

// `text` with every byte sequence that is not well-formed UTF-8 replaced by
// U+FFFD, one replacement per maximal ill-formed part (as Unicode
// recommends); overlong forms, surrogates and values above U+10FFFF count as
// ill-formed.
std::string valid_utf8(std::string_view text);

// Character data or an attribute value of XML 1.0: valid UTF-8, the five
// markup characters as entities, and the characters XML 1.0 does not allow
// (control characters but tab, line feed and CR; U+FFFE and U+FFFF) as
// U+FFFD.
std::string xml_escaped(std::string_view text);

// A JSON string literal, quotes included: valid UTF-8, with the quote, the
// backslash and the control characters escaped.
std::string json_quoted(std::string_view text);

}  // namespace fdmatch
