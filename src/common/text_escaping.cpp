/*
 * Turns arbitrary bytes into text fit for messages, XML and JSON. One decoder, which measures the
 * sequence at a given position, underlies the UTF-8 repair, and the XML, JSON, message and
 * shortening functions run that repair first. They can therefore scan byte by byte: in valid UTF-8
 * a byte below 0x80 is always a whole character, never part of a longer one. The name and
 * quotation helpers work on raw bytes and skip the repair.
 */
#include "common/text_escaping.h"

#include <cstdio>

namespace fdmatch {

namespace {

const char* const replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed sequence at text[i], or 0 when the bytes
// there are ill-formed; `bad` then receives the length of the maximal
// ill-formed part to replace (at least 1).
std::size_t sequence_at(std::string_view text, std::size_t i, std::size_t& bad) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the ill-formed
    // case, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // A sequence cut off by the end of the text is ill-formed; bad covers the bytes that were
        // there.
        if (i + k >= text.size()) return 0;
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        // Only the second byte has a range that depends on the lead; later ones take 80 to BF.
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) return 0;
        // The bytes so far form a valid prefix, to be replaced as one. For E2 82 41, bad ends at
        // 2: one U+FFFD stands for E2 82, and 41 is read afresh as "A".
        bad = k + 1;
    }
    return length;
}

}  // namespace

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    // The view still points into the caller's text, so it must not outlive it.
    return line;
}

std::string shown_name(std::string_view name) {
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

std::string shown_text(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (text.size() > shown) out += "...";
    return out;
}

std::string quoted_text(std::string_view text) { return "'" + shown_text(text) + "'"; }

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t bad = 0;
        const std::size_t length = sequence_at(text, i, bad);
        if (length == 0) {
            out += replacement;
            // bad is at least 1, so the loop moves on even over ill-formed bytes.
            i += bad;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string shortened(std::string_view text, std::size_t characters) {
    const std::string utf8 = valid_utf8(text);
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A character begins at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        // The cut falls where the first surplus character begins, so no character is split. With
        // characters = 3, "abcd" gives "abc..." at i = 3, while "abc" never gets here and is
        // returned whole.
        if (count++ == characters) return utf8.substr(0, i) + "...";
    }
    return utf8;
}

std::string message_line(std::string_view message) {
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    // The line feeds at the end are stripped beforehand, or the loop below would show them as '?';
    // those inside the message do become '?'.
    std::string line = valid_utf8(message);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return line + "\n";
}

std::string xml_escaped(std::string_view text) {
    const std::string utf8 = valid_utf8(text);
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f) {
                    out += replacement;
                } else if (u == 0xEF && i + 2 < utf8.size() && utf8[i + 1] == '\xBF' &&
                           (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
                    out += replacement;  // U+FFFE and U+FFFF are no characters of XML
                    // With the loop's own step this passes all three bytes of the character.
                    i += 2;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string json_quoted(std::string_view text) {
    const std::string utf8 = valid_utf8(text);
    std::string out = "\"";
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace fdmatch
