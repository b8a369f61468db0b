#include "formats/polygon_text_reader.h"

namespace fdmatch {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// The spaces the polygon reader passes over around a number, a line feed
// aside (it ends the line).
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The line at `from` without its line feed, and where the next one starts
// (start.size() when it is the last one held).
std::string_view line_at(std::string_view start, std::size_t from, std::size_t& next) {
    const std::size_t end = start.find('\n', from);
    next = end == std::string_view::npos ? start.size() : end + 1;
    return start.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

bool is_whole_number(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text)
        if (!is_digit(c)) return false;
    return true;
}

}  // namespace

bool begins_with_a_number(std::string_view& start) {
    // A byte-order mark is no part of the number.
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    std::size_t i = 0;
    while (i < start.size() && is_blank(start[i])) ++i;
    if (i < start.size() && (start[i] == '+' || start[i] == '-')) ++i;
    if (i < start.size() && start[i] == '.') ++i;
    return i < start.size() && is_digit(start[i]);
}

bool looks_like_dxf(std::string_view start) {
    if (!begins_with_a_number(start)) return false;
    // DXF begins with a group code alone on its line too, and the code's
    // value (SECTION) or a comment (group 999) follows. A polygon count is
    // followed by a point count, so a name there is DXF's.
    std::size_t second = 0;
    const std::string_view first = trimmed(line_at(start, 0, second));
    if (!is_whole_number(first) || second >= start.size()) return false;
    std::size_t third = 0;
    const std::string_view next = trimmed(line_at(start, second, third));
    if (!next.empty() && is_upper(next.front())) return true;
    return first == "999" && !next.empty() && !is_digit(next.front()) && next.front() != '+' &&
           next.front() != '-' && next.front() != '.';
}

bool looks_like_polygon_text(std::string_view start) {
    std::string_view rest = start;
    return begins_with_a_number(rest) && !looks_like_dxf(start);
}

std::size_t read_polygon_text(line_reader& lines, const std::string& file_label,
                              const std::function<void(std::size_t, std::vector<point2>&)>& sink) {
    polygon_text_reader reader(lines, file_label, STREAM_POLICY);
    const long long polygon_count = reader.polygon_count();
    std::vector<point2> points;
    for (long long j = 0; j < polygon_count; ++j) {
        const long long point_count = reader.point_count();
        points.clear();
        for (long long i = 0; i < point_count; ++i) {
            point2 point{0.0, 0.0};
            reader.point(point.x, point.y);
            points.push_back(point);
        }
        sink(static_cast<std::size_t>(j), points);
    }
    reader.finish();
    return static_cast<std::size_t>(polygon_count);
}

}  // namespace fdmatch
