// Counts are whole integers here, where fdmatch reads them like atoi; the
// lines after the last polygon are read to the end, where fdmatch never
// reads them.
#include "tools/strict_polygon_reader.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "tools/input_source.h"

namespace fdmatch {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

// The text of a line as a message may quote it: printable ASCII only and
// short, so the message stays one line whatever the file holds.
std::string quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (text.size() > shown) out += "...";
    return out + "'";
}

class polygon_file {
public:
    polygon_file(std::FILE* stream, const std::string& label) : reader_(stream), label_(label) {}

    [[noreturn]] void refuse(int line, const std::string& what) const {
        throw fdmatch_error("error in " + label_ + " line " + std::to_string(line) + ": " + what + "\n");
    }

    // The next line, false at the end of the file; a failed read is refused
    // rather than taken for the end.
    bool next(std::string_view& line) {
        if (reader_.next(line)) return true;
        if (reader_.line_too_long())
            refuse(reader_.line_number() + 1,
                   "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
        if (reader_.read_error() != 0)
            throw fdmatch_error("error reading " + label_ + ": " + std::strerror(reader_.read_error()) + "\n");
        return false;
    }

    int line_number() const { return reader_.line_number(); }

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
    line_reader reader_;
    const std::string& label_;
};

}  // namespace

polylist_ptr read_polygon_file(const std::string& path, const std::string& role) {
    const input_source input(path, role);
    polygon_file file(input.stream(), input.label());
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
        if (!trimmed(line).empty()) file.refuse(file.line_number(), "text after the last polygon");
    return list;
}

}  // namespace fdmatch
