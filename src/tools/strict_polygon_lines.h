// The strict polygon reader over any source of lines with the interface of
// line_reader (next, line_number, read_error, line_too_long): a file the
// tools open themselves, or the lines the formats layer has already looked
// at to tell polygon text from the other formats.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

namespace strict_text {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view trimmed(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

// The text of a line as a message may quote it: printable ASCII only and
// short, so the message stays one line whatever the file holds.
inline std::string quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (text.size() > shown) out += "...";
    return out + "'";
}

template <typename lines_type>
class polygon_lines {
public:
    polygon_lines(lines_type& lines, const std::string& label) : lines_(lines), label_(label) {}

    [[noreturn]] void refuse(long long line, const std::string& what) const {
        throw fdmatch_error("error in " + label_ + " line " + std::to_string(line) + ": " + what + "\n");
    }

    // The next line, false at the end of the file; a failed read is refused
    // rather than taken for the end.
    bool next(std::string_view& line) {
        if (lines_.next(line)) return true;
        if (lines_.line_too_long())
            refuse(lines_.line_number() + 1,
                   "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
        if (lines_.read_error() != 0)
            throw fdmatch_error("error reading " + label_ + ": " + std::strerror(lines_.read_error()) + "\n");
        return false;
    }

    long long line_number() const { return lines_.line_number(); }

    int read_count(const char* what, int low, int high) {
        const std::string expected = std::string("expected a ") + what + " from " + std::to_string(low) +
                                     " to " + std::to_string(high);
        std::string_view line;
        if (!next(line)) refuse(line_number() + 1, expected + ", found the end of the file");
        const std::string_view text = trimmed(line);
        if (text.empty()) refuse(line_number(), expected + ", found a blank line");
        std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
        const std::size_t digits_from = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == digits_from || i != text.size()) refuse(line_number(), expected + ", found " + quoted(text));
        long long value = 0;
        bool too_large = false;
        for (std::size_t k = digits_from; k < text.size(); ++k) {
            value = value * 10 + (text[k] - '0');
            if (value > high) too_large = true;
            if (too_large) break;
        }
        if (text[0] == '-') value = -value;
        // Shown as written: a count too large for any integer type is still
        // named as the file has it.
        if (too_large || value < low) refuse(line_number(), expected + ", found " + std::string(text));
        return static_cast<int>(value);
    }

private:
    lines_type& lines_;
    const std::string& label_;
};

}  // namespace strict_text

// Reads the polygon file whose lines `lines` gives, whole, into a new list;
// messages start "error in LABEL line N: ".
template <typename lines_type>
polylist_ptr read_polygon_lines(lines_type& lines, const std::string& label) {
    strict_text::polygon_lines<lines_type> file(lines, label);
    polylist_ptr list = new_polylist();
    const int polygon_count = file.read_count("polygon count", 0, MAX_POLYGONS);
    list->num_poly = polygon_count;
    for (int j = 0; j < polygon_count; ++j) {
        poly_type& polygon = list->list[j];
        // A contour needs at least one segment.
        polygon.num_points = file.read_count("point count", 2, MAX_POINTS);
        for (int i = 0; i < polygon.num_points; ++i) {
            std::string_view line;
            if (!file.next(line))
                file.refuse(file.line_number() + 1, "expected a point (two numbers), found the end of the file");
            double x = 0.0;
            double y = 0.0;
            if (scan_two_reals(line, x, y) != 2)
                file.refuse(file.line_number(), "expected a point (two numbers), found fewer than two numbers");
            polygon.points[i] = pt_type{x, y, 1.0, 0.0};
        }
    }
    std::string_view line;
    while (file.next(line))
        if (!strict_text::trimmed(line).empty()) file.refuse(file.line_number(), "text after the last polygon");
    return list;
}

}  // namespace fdmatch
