// Polygon text reader. A lenient count is read like atoi and every point
// line like sscanf(" %lf %lf"), so trailing words, a third number or a CR
// before the line feed are ignored; the strict reading adds its refusals
// on top and never reads a point otherwise.
#include "polygon/polygon_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "polygon/window_buffer.h"
#include "polygon/windowed_polygon_reader.h"

namespace fdmatch {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr long long NO_LIMIT = std::numeric_limits<long long>::max();

}  // namespace

polygon_text_reader::polygon_text_reader(line_reader& lines, std::string label, polygon_text_policy policy)
    : lines_(lines), label_(std::move(label)), policy_(policy) {}

void polygon_text_reader::refuse(long long line, const std::string& what) const {
    throw fdmatch_error("error in " + label_ + " line " + std::to_string(line) + ": " + what + "\n");
}

// The next line, false at the end of the file. A read that fails (the name
// of a directory, an I/O error) is refused rather than taken as the end.
bool polygon_text_reader::next(std::string_view& line) {
    if (lines_.next(line)) return true;
    return ended();
}

// After the line reader gave no line: false at the end of the file, else
// the refusal of the line that could not be read.
bool polygon_text_reader::ended() {
    if (lines_.line_too_long())
        refuse(lines_.line_number() + 1, "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
    if (lines_.read_error() != 0)
        throw fdmatch_error("error reading " + label_ + ": " + std::strerror(lines_.read_error()) + "\n");
    return false;
}

// Reads the count line of `what` ("polygon count" or "point count"),
// refused unless it lies in [low, high].
long long polygon_text_reader::count(const char* what, long long low, long long high) {
    const std::string expected =
        high == NO_LIMIT ? std::string("expected a ") + what + " (a whole number of at least " +
                               std::to_string(low) + ")"
                         : std::string("expected a ") + what + " from " + std::to_string(low) + " to " +
                               std::to_string(high);
    std::string_view line;
    if (!next(line)) refuse(lines_.line_number() + 1, expected + ", found the end of the file");
    const long long at = lines_.line_number();
    if (!policy_.strict) {
        long long value;
        std::string_view written;
        if (!scan_count(line, value, &written)) refuse(at, expected + ", found no number");
        // A count beyond int saturates; the message shows it as the file has it.
        const bool saturated = value == 2147483647LL || value == -2147483647LL;
        if (value < low || value > high)
            refuse(at, expected + ", found " + (saturated ? std::string(written) : std::to_string(value)));
        return value;
    }
    const std::string_view text = trimmed(line);
    if (text.empty()) refuse(at, expected + ", found a blank line");
    const bool negative = text[0] == '-';
    const std::size_t digits_from = text[0] == '+' || negative ? 1 : 0;
    std::size_t i = digits_from;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == digits_from || i != text.size()) refuse(at, expected + ", found " + quoted_text(text));
    long long value = 0;
    bool too_large = false;
    for (std::size_t k = digits_from; k < text.size() && !too_large; ++k) {
        const int digit = text[k] - '0';
        if (value > (NO_LIMIT - digit) / 10) {
            value = NO_LIMIT;
            too_large = high != NO_LIMIT;
        } else {
            value = value * 10 + digit;
            if (value > high) too_large = true;
        }
    }
    if (negative) value = -value;
    if (too_large || value < low)
        // Shown as written: a count too large for any integer type is still
        // named as the file has it.
        refuse(at, expected + ", found " + (high == NO_LIMIT ? quoted_text(text) : std::string(text)));
    return value;
}

long long polygon_text_reader::polygon_count() {
    return count("polygon count", 0, policy_.capacity ? MAX_POLYGONS : NO_LIMIT);
}

long long polygon_text_reader::point_count() {
    return count("point count", MIN_POINTS, policy_.capacity ? MAX_POINTS : NO_LIMIT);
}

// The rest of point(): `read` says whether the line reader gave `line`, of
// which `converted` numbers were read into x and y; it may still hold fewer
// than two or, where the policy asks, a number that is not finite.
void polygon_text_reader::check_point(bool read, int converted, std::string_view line, double x, double y) {
    if (!read) {
        ended();
        refuse(lines_.line_number() + 1, "expected a point (two numbers), found the end of the file");
    }
    if (converted != 2)
        refuse(lines_.line_number(), "expected a point (two numbers), found fewer than two numbers");
    if (policy_.finite_points && !(std::isfinite(x) && std::isfinite(y)))
        refuse(lines_.line_number(), "expected a point (two finite numbers), found " + quoted_text(trimmed(line)));
}

void polygon_text_reader::finish() {
    if (!policy_.strict) return;
    std::string_view line;
    while (next(line))
        if (!trimmed(line).empty()) refuse(lines_.line_number(), "text after the last polygon");
}

namespace {

// Points from which a polygon's store is populated before it is filled.
constexpr int POPULATED_RUN = 1024;

// Fills `target` as the file covers it: each count is stored as soon as it
// is read, so a refused file leaves what came before it.
void read_into(polylist_type& target, polygon_text_reader& reader) {
    const int polygon_count = static_cast<int>(reader.polygon_count());
    target.num_poly = polygon_count;
    for (int j = 0; j < polygon_count; ++j) {
        poly_type& polygon = target.list[j];
        const int point_count = static_cast<int>(reader.point_count());
        polygon.num_points = point_count;
        // A long run of points is given its pages at once, not one fault
        // at a time as they are written.
        if (point_count >= POPULATED_RUN)
            populate_pages(polygon.points, static_cast<std::size_t>(point_count) * sizeof(pt_type));
        for (int i = 0; i < point_count; ++i) {
            double x = 0.0;
            double y = 0.0;
            reader.point(x, y);
            polygon.points[i] = pt_type{x, y, 1.0, 0.0};
        }
    }
    reader.finish();
}

}  // namespace

polylist_ptr read_polygon_list(line_reader& lines, const std::string& label, polygon_text_policy policy) {
    // The list has room for no more than the capacities.
    policy.capacity = true;
    polygon_text_reader reader(lines, label, policy);
    polylist_ptr list = new_polylist();
    read_into(*list, reader);
    return list;
}

polylist_ptr read_polygon_file(const std::string& path, const std::string& role) {
    input_source input(path, role);
    return read_polygon_list(input.lines(), input.label(), STRICT_POLICY);
}

void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename) {
    line_reader lines(stream);
    polygon_text_reader reader(lines, "polygon file " + std::string(filename), LENIENT_POLICY);
    read_into(target, reader);
}

void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename,
                        const load_options& options) {
    // The windowed load takes only files it can load as this reader would;
    // any other is read again from its start here, which refuses it with
    // this reader's message and line.
    if (load_polygons_in_windows(target, stream, filename, options.threads, options.window_bytes,
                                 options.context))
        return;
    load_polygons_from(target, stream, filename);
}

void load_polygons(polylist_type& target, const char* filename, const load_options& options) {
    std::unique_ptr<std::FILE, file_closer> stream(std::fopen(filename, "r"));
    if (!stream) throw fdmatch_error("error opening map element file " + std::string(filename) + "\n");
    load_polygons_from(target, stream.get(), filename, options);
}

void load_polygons(polylist_type& target, const char* filename) {
    load_polygons(target, filename, load_options{});
}

}  // namespace fdmatch
