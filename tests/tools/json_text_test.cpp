// JSON strings from arbitrary bytes: escaped where JSON needs it, valid UTF-8
// whatever came in.
#include "tools/json_text.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of byte strings through append_json_string and compares the whole result,
// surrounding quotes included. Broken UTF-8 is replaced byte by byte, not sequence by sequence:
// the cut pair E2 82 comes out as two U+FFFD characters, and the four bytes of F4 90 80 80 as
// four.
TEST(json_text, escapes_what_json_needs_and_replaces_every_byte_of_broken_utf8) {
    const struct {
        const char* name;
        std::string in;
        // Written as raw bytes, where EF BF BD is U+FFFD in UTF-8.
        std::string out;
    } cases[] = {
        {"plain", "c01", "\"c01\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control characters", std::string("t\tn\nz") + '\0' + "\x1f", "\"t\\u0009n\\u000az\\u0000\\u001f\""},
        {"delete", "\x7f", "\"\\u007f\""},
        {"two, three and four byte sequences kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x8D",
         "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x8D\""},
        {"stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong three bytes", "\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"sequence cut by the end", "ok\xE2\x82", "\"ok\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"sequence cut by ASCII", "\xE2\x82z", "\"\xEF\xBF\xBD\xEF\xBF\xBDz\""},
        {"Latin-1 byte", "caf\xE9", "\"caf\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so the comparison sees just what this call wrote.
        std::string out;
        fdmatch::append_json_string(out, c.in);
        EXPECT_EQ(out, c.out) << c.name;
    }
}

}  // namespace
