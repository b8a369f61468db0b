// Polygon file reader. Counts are read like atoi and point lines like
// sscanf(" %lf %lf"), so trailing words, a third number or a CR before the
// line feed are ignored; the lines after the last declared point are never
// read.
#include "polygon/polygon_reader.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/windowed_polygon_reader.h"

namespace fdmatch {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void refuse(const char* filename, int line, const std::string& what) {
    throw fdmatch_error("error in polygon file " + std::string(filename) + " line " +
                        std::to_string(line) + ": " + what + "\n");
}

// The next line, false at the end of the file. A read that fails (the name
// of a directory, an I/O error) is refused rather than taken as the end.
bool next_line(line_reader& reader, const char* filename, std::string_view& line) {
    if (reader.next(line)) return true;
    if (reader.line_too_long())
        refuse(filename, reader.line_number() + 1,
               "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
    if (reader.read_error() != 0)
        throw fdmatch_error("error reading polygon file " + std::string(filename) + ": " +
                            std::strerror(reader.read_error()) + "\n");
    return false;
}

// Reads the count line of `what` ("polygon count" or "point count") and
// returns its value, refused unless it lies in [low, high].
int read_count(line_reader& reader, const char* filename, const char* what, long long low,
               long long high) {
    std::string_view line;
    const std::string expected = std::string("expected a ") + what + " from " +
                                 std::to_string(low) + " to " + std::to_string(high);
    if (!next_line(reader, filename, line))
        refuse(filename, reader.line_number() + 1, expected + ", found the end of the file");
    long long value;
    std::string_view written;
    if (!scan_count(line, value, &written))
        refuse(filename, reader.line_number(), expected + ", found no number");
    // A count beyond int saturates; the message shows it as the file has it.
    const bool saturated = value == 2147483647LL || value == -2147483647LL;
    if (value < low || value > high)
        refuse(filename, reader.line_number(),
               expected + ", found " + (saturated ? std::string(written) : std::to_string(value)));
    return static_cast<int>(value);
}

}  // namespace

void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename) {
    line_reader reader(stream);
    const int polygon_count = read_count(reader, filename, "polygon count", 0, MAX_POLYGONS);
    target.num_poly = polygon_count;
    for (int j = 0; j < polygon_count; ++j) {
        poly_type& polygon = target.list[j];
        const int point_count = read_count(reader, filename, "point count", MIN_POINTS, MAX_POINTS);
        polygon.num_points = point_count;
        for (int i = 0; i < point_count; ++i) {
            std::string_view line;
            if (!next_line(reader, filename, line))
                refuse(filename, reader.line_number() + 1,
                       "expected a point (two numbers), found the end of the file");
            double x = 0.0;
            double y = 0.0;
            if (scan_two_reals(line, x, y) != 2)
                refuse(filename, reader.line_number(),
                       "expected a point (two numbers), found fewer than two numbers");
            polygon.points[i] = pt_type{x, y, 1.0, 0.0};
        }
    }
}

void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename,
                        const load_options& options) {
    // The windowed load takes only files it can load as this reader would;
    // any other is read again from its start here, which refuses it with
    // this reader's message and line.
    if (load_polygons_in_windows(target, stream, filename, options.threads, options.window_bytes))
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
