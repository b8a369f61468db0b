/*
 * Writes arbitrary bytes as a quoted JSON string in valid UTF-8. Bytes below 0x80 are copied or
 * escaped one at a time; from 0x80 up, sequence_length decides whether a whole sequence is copied
 * or a single byte replaced.
 */
#include "tools/json_text.h"

#include <cstddef>

namespace fdmatch {

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when
// there is none (the bounds of Unicode's table of well-formed sequences).
std::size_t sequence_length(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // These bounds apply to the second byte alone; later ones take the full 0x80 to 0xBF. ED A0
    // 80, a surrogate, fails because A0 is above the 9F set for ED.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end on a cut sequence.
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

void append_json_string(std::string& out, const std::string& text) {
    constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
            } else if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        const std::size_t length = sequence_length(text, i);
        if (length == 0) {
            out += replacement;
            // Only one byte is skipped, so the next is judged afresh: a cut E2 82 gives two
            // replacements, and text after it is kept.
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    out.push_back('"');
}

}  // namespace fdmatch
