// File names and labels made safe for XML and JSON.
#include "common/text_escaping.h"

#include <gtest/gtest.h>

#include <string>

using namespace fdmatch;

namespace {

// Checks that text of doubtful encoding comes out as valid UTF-8, and that the XML and JSON
// escapers apply the same repair besides their own escapes. The replacement character is a macro
// so that it can be joined to neighbouring string literals.
#define FFFD "\xEF\xBF\xBD"

struct utf8_case {
    const char* what;
    std::string text;
    std::string valid;
};

TEST(text_escaping, replaces_each_ill_formed_part_of_utf8_by_one_replacement_character) {
    // A sequence cut short counts as one ill-formed part, so E2 82 gives one replacement. Where
    // the second byte can't follow the first, as in ED A0 80, each byte is replaced by itself,
    // giving three.
    const utf8_case cases[] = {
        {"ascii", "map.txt", "map.txt"},
        {"two, three and four byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x97\xBA", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x97\xBA"},
        {"a Latin-1 byte", "caf\xE9.txt", "caf" FFFD ".txt"},
        {"a lone continuation byte", "a\x80z", "a" FFFD "z"},
        {"a truncated sequence at the end", "a\xE2\x82", "a" FFFD},
        {"a truncated sequence before ASCII", "\xE2\x82z", FFFD "z"},
        {"an overlong slash", "\xC0\xAF", FFFD FFFD},
        {"an overlong three-byte form", "\xE0\x80\xAF", FFFD FFFD FFFD},
        {"a surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        {"bytes never in UTF-8", "\xFE\xFF", FFFD FFFD},
    };
    for (const utf8_case& c : cases) EXPECT_EQ(valid_utf8(c.text), c.valid) << c.what;
}

TEST(text_escaping, xml_text_has_entities_and_no_character_xml_forbids) {
    EXPECT_EQ(xml_escaped("a&b <c> \"d\" 'e'"), "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;");
    // The length 18 is needed because a plain literal would end at the embedded null, after 12
    // characters.
    EXPECT_EQ(xml_escaped(std::string("tab\tline\nnul\0bell\a", 18)), "tab\tline\nnul" FFFD "bell" FFFD);
    EXPECT_EQ(xml_escaped("\xEF\xBF\xBE\xEF\xBF\xBF"), FFFD FFFD);
    EXPECT_EQ(xml_escaped("caf\xE9 & co"), "caf" FFFD " &amp; co");
}

TEST(text_escaping, json_string_escapes_quotes_backslashes_and_controls) {
    EXPECT_EQ(json_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_quoted("line\nfeed\x01"), "\"line\\u000afeed\\u0001\"");
    EXPECT_EQ(json_quoted("caf\xE9"), "\"caf" FFFD "\"");
    EXPECT_EQ(json_quoted("\xC3\xA9"), "\"\xC3\xA9\"");
}

}  // namespace
