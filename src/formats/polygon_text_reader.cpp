// Strict where the fdmatch program's reader is lenient: that reader keeps
// atoi and sscanf semantics for the files fdmatch has always read, while a
// scripted run must not take a header-less x,y CSV for a file of 0 polygons.
#include "formats/polygon_text_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "formats/format_error.h"

namespace fdmatch {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && is_blank(line[begin])) ++begin;
    while (end > begin && is_blank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

// The line as a message may quote it: short, and printable ASCII only, so
// the message stays one line of text whatever the file holds.
std::string quoted(std::string_view line) {
    constexpr std::size_t shown = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < line.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (line.size() > shown) out += "...";
    return out + "'";
}

class text_refusals {
public:
    text_refusals(block_line_reader& lines, const std::string& file_label)
        : lines_(lines), label_(file_label) {}

    [[noreturn]] void refuse(long long line, const std::string& what) const {
        throw format_error("error in " + label_ + " line " + std::to_string(line) + ": " + what + "\n");
    }

    // The next line; false at the end of the file. A failed read is refused
    // rather than taken for the end.
    bool next(std::string_view& line) const {
        if (lines_.next(line)) return true;
        if (lines_.line_too_long())
            refuse(lines_.line_number() + 1,
                   "line longer than " + std::to_string(MAX_TEXT_LINE_LENGTH) + " characters");
        if (lines_.read_error() != 0)
            throw format_error("error reading " + label_ + ": " + std::strerror(lines_.read_error()) + "\n");
        return false;
    }

    long long line_number() const { return lines_.line_number(); }

private:
    block_line_reader& lines_;
    const std::string& label_;
};

// A whole number, optionally signed, alone on its line.
bool parse_count(std::string_view text, unsigned long long& value, bool& negative) {
    negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !is_digit(text[0])) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ptr != text.data() + text.size()) return false;
    if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<unsigned long long>::max();
    return true;
}

unsigned long long read_count(const text_refusals& file, const char* what, unsigned long long low) {
    const std::string expected = std::string("expected a ") + what + " (a whole number of at least " +
                                 std::to_string(low) + ")";
    std::string_view line;
    if (!file.next(line)) file.refuse(file.line_number() + 1, expected + ", found the end of the file");
    const std::string_view text = trimmed(line);
    unsigned long long value = 0;
    bool negative = false;
    if (text.empty()) file.refuse(file.line_number(), expected + ", found a blank line");
    if (!parse_count(text, value, negative) || (negative && value != 0) || value < low)
        file.refuse(file.line_number(), expected + ", found " + quoted(text));
    return value;
}

// One coordinate: a decimal number as C writes it, with an optional sign.
bool parse_coordinate(std::string_view token, double& value) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value,
                                        std::chars_format::general);
    return result.ec == std::errc() && result.ptr == token.data() + token.size() &&
           std::isfinite(value);
}

bool parse_point(std::string_view text, point2& point) {
    std::size_t split = 0;
    while (split < text.size() && !is_blank(text[split])) ++split;
    const std::string_view first = text.substr(0, split);
    const std::string_view second = trimmed(text.substr(split));
    for (char c : second)
        if (is_blank(c)) return false;
    return !first.empty() && !second.empty() && parse_coordinate(first, point.x) &&
           parse_coordinate(second, point.y);
}

}  // namespace

bool looks_like_polygon_text(std::string_view start) {
    // A byte-order mark is no part of the number.
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    std::size_t i = 0;
    while (i < start.size() && (start[i] == ' ' || start[i] == '\t')) ++i;
    if (i < start.size() && (start[i] == '+' || start[i] == '-')) ++i;
    if (i < start.size() && start[i] == '.') ++i;
    return i < start.size() && is_digit(start[i]);
}

std::size_t read_polygon_text(block_line_reader& lines, const std::string& file_label,
                              const std::function<void(std::size_t, std::vector<point2>&)>& sink) {
    const text_refusals file(lines, file_label);
    const unsigned long long polygon_count = read_count(file, "polygon count", 0);
    std::vector<point2> points;
    for (unsigned long long j = 0; j < polygon_count; ++j) {
        // A contour needs at least one segment.
        const unsigned long long point_count = read_count(file, "point count", 2);
        points.clear();
        for (unsigned long long i = 0; i < point_count; ++i) {
            std::string_view line;
            if (!file.next(line))
                file.refuse(file.line_number() + 1,
                            "expected a point (two numbers), found the end of the file");
            point2 point{0.0, 0.0};
            if (!parse_point(trimmed(line), point))
                file.refuse(file.line_number(),
                            "expected a point (two finite numbers), found " + quoted(trimmed(line)));
            points.push_back(point);
        }
        sink(static_cast<std::size_t>(j), points);
    }
    std::string_view line;
    while (file.next(line))
        if (!trimmed(line).empty()) file.refuse(file.line_number(), "text after the last polygon");
    return static_cast<std::size_t>(polygon_count);
}

}  // namespace fdmatch
