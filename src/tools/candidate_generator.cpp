// Candidate generator. The transform file's lines are read whole, so a line
// of six numbers written to full precision stays one line, and each field
// must be wholly a number: read as strtol and strtod read a line, "2.7"
// would be map_element 2 and a rotation of 0.7 degrees.
#include "tools/candidate_generator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "contour/resample.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/polygon_store.h"
#include "tools/angle_conversion.h"
#include "tools/noise_random.h"

namespace fdmatch {

namespace {

[[noreturn]] void refuse(const std::string& label, int line, const std::string& what) {
    throw fdmatch_error("error in " + label + " line " + std::to_string(line) + ": " + what + "\n");
}

struct transform_line {
    long map_element;
    double rotate;
    double scalex;
    double scaley;
    double transx;
    double transy;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number(std::string_view field) {
    const std::string text(field);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// A number as written; anything else in quotes.
std::string shown_number(std::string_view field) {
    return is_number(field) ? shown_text(field) : quoted_text(field);
}

const char field_names[6][12] = {"map_element", "rotate", "scalex", "scaley", "transx", "transy"};
const char six_fields[] =
    "expected six fields (map_element rotate scalex scaley transx transy), found ";

// Splits a transform line into its blank-separated fields; a NUL byte ends
// the line's text, as it does for the C library.
std::size_t split_fields(std::string_view text, std::string_view* fields, std::size_t most) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < most) {
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t begin = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        fields[count++] = text.substr(begin, i - begin);
    }
    return count;
}

// The six fields, each wholly a number: map_element a whole number (kept
// as written when it is too large for any integer, so that the message
// shows it so), the others finite reals. Fields after the sixth are remarks.
transform_line scan_transform_line(std::string_view text, const std::string& label, int line_number,
                                   int map_count) {
    std::string_view fields[6];
    const std::size_t count = split_fields(text, fields, 6);
    if (count < 6) refuse(label, line_number, six_fields + std::to_string(count));

    const std::string_view element = fields[0];
    std::size_t i = element[0] == '+' || element[0] == '-' ? 1 : 0;
    const std::size_t digits_from = i;
    while (i < element.size() && is_digit(element[i])) ++i;
    if (i == digits_from || i != element.size())
        refuse(label, line_number, "expected a map_element (a whole number), found " + shown_number(element));
    transform_line t{};
    long long magnitude = 0;
    bool too_large = false;
    for (std::size_t k = digits_from; k < element.size() && !too_large; ++k) {
        magnitude = magnitude * 10 + (element[k] - '0');
        too_large = magnitude > MAX_POLYGONS;
    }
    const bool negative = element[0] == '-' && magnitude != 0;
    if (too_large || negative || magnitude >= map_count) {
        if (map_count <= 0)
            refuse(label, line_number,
                   "map_element " + shown_text(element) + " names no polygon: the map list is empty");
        refuse(label, line_number,
               "expected a map_element from 0 to " + std::to_string(map_count - 1) + ", found " +
                   shown_text(element));
    }
    t.map_element = static_cast<long>(magnitude);

    double* reals[] = {&t.rotate, &t.scalex, &t.scaley, &t.transx, &t.transy};
    for (int k = 0; k < 5; ++k) {
        const std::string field(fields[k + 1]);
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        if (end == field.c_str() || *end != '\0')
            refuse(label, line_number,
                   std::string("expected a number for ") + field_names[k + 1] + ", found " + shown_number(field));
        // Shown as written: 1e999 is not "inf".
        if (!std::isfinite(value))
            refuse(label, line_number,
                   std::string("expected a finite number for ") + field_names[k + 1] + ", found " +
                       shown_text(field));
        *reals[k] = value;
    }
    return t;
}

void make_candidate(poly_type& candidate, const poly_type& source, const transform_line& t) {
    candidate.rotate = t.rotate;
    candidate.scale[0] = t.scalex;
    candidate.scale[1] = t.scaley;
    candidate.translate[0] = t.transx;
    candidate.translate[1] = t.transy;
    const double theta = deg_to_radian(candidate.rotate);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    for (int j = 0; j < source.num_points; ++j) {
        const double x = source.points[j].x;
        const double y = source.points[j].y;
        double x1 = c * x - s * y;
        double y1 = s * x + c * y;
        x1 = x1 * candidate.scale[0];
        y1 = y1 * candidate.scale[1];
        candidate.points[j].x = x1 + candidate.translate[0];
        candidate.points[j].y = y1 + candidate.translate[1];
    }
    candidate.num_points = source.num_points;

    // Arc length along the open polyline from point 0.
    double dist = 0.0;
    if (candidate.num_points > 0) candidate.points[0].distance = 0.0;
    for (int k = 1; k < candidate.num_points; ++k) {
        const double seg_dist = get_distance(candidate.points[k - 1], candidate.points[k]);
        dist += seg_dist;
        candidate.points[k].distance = dist;
    }
}

// A read that stopped for another reason than the end of the file is
// refused for that reason.
void refuse_unfinished_read(const line_reader& reader, const std::string& label) {
    if (reader.line_too_long())
        refuse(label, reader.line_number() + 1,
               "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
    if (reader.read_error() != 0)
        throw fdmatch_error("error reading " + label + ": " + std::strerror(reader.read_error()) + "\n");
}

}  // namespace

void can_transform(const polylist_type& map_polygons, polylist_type& can_polygons,
                   const std::string& filename) {
    input_source input(filename, "candidate transform file");
    const std::string& label = input.label();
    line_reader& reader = input.lines();

    std::string_view line;
    const std::string count_expected =
        "expected a candidate count from 0 to " + std::to_string(MAX_POLYGONS);
    if (!reader.next(line)) {
        refuse_unfinished_read(reader, label);
        refuse(label, 1, count_expected + ", found the end of the file");
    }
    // Like atoi: no digits give 0.
    long long count = 0;
    if (!scan_count(line, count)) count = 0;
    if (count < 0 || count > MAX_POLYGONS)
        refuse(label, reader.line_number(), count_expected + ", found " + std::to_string(count));
    can_polygons.num_poly = static_cast<int>(count);

    for (int i = 0; i < count; ++i) {
        if (!reader.next(line)) {
            refuse_unfinished_read(reader, label);
            refuse(label, reader.line_number() + 1,
                   "expected the line of candidate " + std::to_string(i) +
                       " (map_element rotate scalex scaley transx transy), found the end of the file");
        }
        const transform_line t = scan_transform_line(line, label, reader.line_number(), map_polygons.num_poly);
        make_candidate(can_polygons.list[i], map_polygons.list[t.map_element], t);
    }
}

void add_noise(polylist_type& can_polygons, double sigma, noise_random& random) {
    for (int i = 0; i < can_polygons.num_poly; ++i) {
        poly_type& polygon = can_polygons.list[i];
        for (int j = 0; j < polygon.num_points; ++j) {
            const int r1 = random.noise_rand();
            const double noisex = (r1 / 32768.0) * sigma;
            const int r2 = random.noise_rand();
            const double noisey = (r2 / 32768.0) * sigma;
            polygon.points[j].x += noisex;
            polygon.points[j].y += noisey;
        }
    }
}

}  // namespace fdmatch
