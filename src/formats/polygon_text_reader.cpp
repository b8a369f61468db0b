#include "formats/polygon_text_reader.h"

namespace fdmatch {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
