// Text from outside made safe: in a one-line message, in XML and in JSON.
#include "common/text_escaping.h"

#include <gtest/gtest.h>

#include <string>

using namespace fdmatch;

namespace {

// The replacement character U+FFFD in UTF-8. As a macro it joins neighbouring literals, and the
// break between literals keeps a hex escape from swallowing the letters after it.
#define FFFD "\xEF\xBF\xBD"

struct utf8_case {
    const char* what;
    std::string text;
    std::string valid;
};

TEST(text_escaping, replaces_each_ill_formed_part_of_utf8_by_one_replacement_character) {
    // A cut sequence that began correctly, such as E2 82, is replaced as a whole. In E0 80 AF the
    // second byte may not follow the first, so no valid beginning exists and the three bytes are
    // replaced one by one.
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
    // The length is passed because the text contains a NUL, where a plain literal would end. Tab
    // and line feed are allowed in XML; NUL and bell are not.
    EXPECT_EQ(xml_escaped(std::string("tab\tline\nnul\0bell\a", 18)), "tab\tline\nnul" FFFD "bell" FFFD);
    // U+FFFE and U+FFFF are well-formed UTF-8, yet XML 1.0 forbids them.
    EXPECT_EQ(xml_escaped("\xEF\xBF\xBE\xEF\xBF\xBF"), FFFD FFFD);
    EXPECT_EQ(xml_escaped("caf\xE9 & co"), "caf" FFFD " &amp; co");
}

TEST(text_escaping, json_string_escapes_quotes_backslashes_and_controls) {
    EXPECT_EQ(json_quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_quoted("line\nfeed\x01"), "\"line\\u000afeed\\u0001\"");
    EXPECT_EQ(json_quoted("caf\xE9"), "\"caf" FFFD "\"");
    EXPECT_EQ(json_quoted("\xC3\xA9"), "\"\xC3\xA9\"");
}

struct message_case {
    const char* what;
    std::string text;
    std::string name;    // shown_name
    std::string quoted;  // quoted
};

TEST(text_escaping, a_message_shows_names_and_file_text_on_one_line) {
    // Quoted text turns each byte beyond ASCII into its own question mark, so the two bytes of an
    // accented letter give two. That literal is split because two question marks and an apostrophe
    // in a row form a trigraph.
    const message_case cases[] = {
        {"plain", "a.txt", "a.txt", "'a.txt'"},
        {"line feed and CR", "two\nlines\r", "two?lines?", "'two?lines?'"},
        {"escape and delete", "\x1b[31m\x7f", "?[31m?", "'?[31m?'"},
        {"UTF-8 kept in names, not in quotes", "caf\xC3\xA9", "caf\xC3\xA9", "'caf?" "?'"},
        {"NUL", std::string("a\0b", 3), "a?b", "'a?b'"},
        {"long text cut at 40", std::string(41, 'x'), std::string(41, 'x'), "'" + std::string(40, 'x') + "...'"},
        {"exactly 40", std::string(40, 'y'), std::string(40, 'y'), "'" + std::string(40, 'y') + "'"},
    };
    for (const message_case& c : cases) {
        EXPECT_EQ(shown_name(c.text), c.name) << c.what;
        EXPECT_EQ(quoted_text(c.text), c.quoted) << c.what;
        // shown_text is the same text without the quotes, its "..." included.
        EXPECT_EQ("'" + shown_text(c.text) + "'", c.quoted) << c.what;
    }
}

struct line_case {
    const char* what;
    std::string message;
    std::string line;  // message_line
};

TEST(text_escaping, a_printed_message_is_one_line_of_valid_utf8) {
    // Line feeds at the end collapse into one, while one inside becomes a question mark like other
    // control characters. The row with a NUL gives its length, 12, to keep what follows the NUL.
    const line_case cases[] = {
        {"plain", "error in a.txt\n", "error in a.txt\n"},
        {"no line feed at the end gains one", "error", "error\n"},
        {"several at the end become one", "error\n\n\n", "error\n"},
        {"a line feed inside", "no layer named 'a\nb'\n", "no layer named 'a?b'\n"},
        {"CR, tab, escape, delete and NUL", std::string("a\rb\tc\x1b" "d\x7f" "e\0f\n", 12), "a?b?c?d?e?f\n"},
        {"UTF-8 kept", "caf\xC3\xA9\n", "caf\xC3\xA9\n"},
        {"Latin-1 repaired", "caf\xE9\n", "caf\xEF\xBF\xBD\n"},
        {"a cut sequence at the end repaired", "caf\xC3\n", "caf\xEF\xBF\xBD\n"},
        {"empty", "", "\n"},
    };
    for (const line_case& c : cases) EXPECT_EQ(message_line(c.message), c.line) << c.what;
}

TEST(text_escaping, a_shortened_id_is_cut_at_whole_characters) {
    // The limit counts characters and leaves out the dots, so the result for "abcd" is longer than
    // its input.
    EXPECT_EQ(shortened("abc", 3), "abc");
    EXPECT_EQ(shortened("abcd", 3), "abc...");
    // Four letters of two bytes each: three are kept, which is six bytes.
    EXPECT_EQ(shortened("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xC3\xA9...");
    // The invalid byte counts as one character once replaced.
    EXPECT_EQ(shortened("a\xE9z", 2), "a\xEF\xBF\xBD...");
    EXPECT_EQ(shortened("", 5), "");
}

TEST(text_escaping, trimming_takes_the_blanks_of_a_line_and_nothing_else) {
    // Blanks go from both ends, carriage returns among them, but the space inside stays.
    EXPECT_EQ(trimmed(" \t\v\f 12 3\r \r"), "12 3");
    EXPECT_EQ(trimmed("\r\n"), "\n");  // a line feed ends a line; it is no blank within one
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed("x"), "x");
    EXPECT_EQ(trimmed("\xA0" "5"), "\xA0" "5");  // no byte beyond ASCII is a blank
}

}  // namespace
