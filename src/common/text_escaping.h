// Text from outside (file names, lines of a file) made safe where it is
// shown: in a one-line message, in the XML and JSON the commands write.
#pragma once

#include <string>
#include <string_view>

namespace fdmatch {

// The blanks a line of text may carry around its content: space, tab, CR,
// vertical tab and form feed.
bool is_blank(char c);

// `line` without its leading and trailing blanks.
std::string_view trimmed(std::string_view line);

// A name (of a file, a command, an argument) as a message line may show it:
// every control byte (a line feed, a CR, an escape) becomes '?', so the
// message stays one line; other bytes are kept.
std::string shown_name(std::string_view name);

// A piece of a file as a message may quote it: its first 40 bytes, each
// that is not printable ASCII as '?', then "..." when there was more;
// `quoted_text` puts it in single quotes.
std::string shown_text(std::string_view text);
std::string quoted_text(std::string_view text);

// `text` with every byte sequence that is not well-formed UTF-8 replaced by
// U+FFFD, one replacement per maximal ill-formed part (as Unicode
// recommends); overlong forms, surrogates and values above U+10FFFF count as
// ill-formed.
std::string valid_utf8(std::string_view text);

// `text` as valid UTF-8 (valid_utf8), cut after its first `characters`
// characters with "..." when it has more: a long id quoted in a message.
std::string shortened(std::string_view text, std::size_t characters);

// A message as fdmatch-tools prints it, one line whatever it quotes: every
// control character but the line feed that ends it shown as '?' (as
// shown_name shows a name), every ill-formed part of UTF-8 as U+FFFD (as
// valid_utf8 repairs it), and one line feed at the end.
std::string message_line(std::string_view message);

// Character data or an attribute value of XML 1.0: valid UTF-8, the five
// markup characters as entities, and the characters XML 1.0 does not allow
// (control characters but tab, line feed and CR; U+FFFE and U+FFFF) as
// U+FFFD.
std::string xml_escaped(std::string_view text);

// A JSON string literal, quotes included: valid UTF-8, with the quote, the
// backslash and the control characters escaped.
std::string json_quoted(std::string_view text);

}  // namespace fdmatch
