// Candidate generator. The transform file's lines are read whole, so a line
// of six numbers written to full precision stays one line.
#include "tools/candidate_generator.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "contour/resample.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/polygon_store.h"
#include "tools/angle_conversion.h"
#include "tools/noise_random.h"

namespace fdmatch {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void refuse(const char* filename, int line, const std::string& what) {
    throw fdmatch_error("error in candidate transform file " + std::string(filename) + " line " +
                        std::to_string(line) + ": " + what + "\n");
}

struct transform_line {
    long map_element;
    double rotate;
    double scalex;
    double scaley;
    double transx;
    double transy;
};

// Reads the fields as sscanf("%d %lf %lf %lf %lf %lf") would and returns how
// many it converted; the map element is taken as a long so that no value
// overflows before it is compared with the map list.
int scan_transform_line(const std::string& text, transform_line& out) {
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long element = std::strtol(p, &end, 10);
    if (end == p) return 0;
    out.map_element = errno == ERANGE ? LONG_MAX : element;
    p = end;
    double* reals[] = {&out.rotate, &out.scalex, &out.scaley, &out.transx, &out.transy};
    int converted = 1;
    for (double* real : reals) {
        *real = std::strtod(p, &end);
        if (end == p) return converted;
        p = end;
        ++converted;
    }
    return converted;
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
void refuse_unfinished_read(const line_reader& reader, const char* filename) {
    if (reader.line_too_long())
        refuse(filename, reader.line_number() + 1,
               "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
    if (reader.read_error() != 0)
        throw fdmatch_error("error reading candidate file " + std::string(filename) + ": " +
                            std::strerror(reader.read_error()) + "\n");
}

}  // namespace

void can_transform(const polylist_type& map_polygons, polylist_type& can_polygons,
                   const char* filename) {
    std::unique_ptr<std::FILE, file_closer> stream(std::fopen(filename, "r"));
    if (!stream) throw fdmatch_error("error opening candidate file " + std::string(filename) + "\n");
    line_reader reader(stream.get());

    std::string_view line;
    const std::string count_expected =
        "expected a candidate count from 0 to " + std::to_string(MAX_POLYGONS);
    if (!reader.next(line)) {
        refuse_unfinished_read(reader, filename);
        refuse(filename, 1, count_expected + ", found the end of the file");
    }
    // Like atoi: no digits give 0.
    long long count = 0;
    if (!scan_count(line, count)) count = 0;
    if (count < 0 || count > MAX_POLYGONS)
        refuse(filename, reader.line_number(), count_expected + ", found " + std::to_string(count));
    can_polygons.num_poly = static_cast<int>(count);

    for (int i = 0; i < count; ++i) {
        if (!reader.next(line)) {
            refuse_unfinished_read(reader, filename);
            refuse(filename, reader.line_number() + 1,
                   "expected the line of candidate " + std::to_string(i) +
                       " (map_element rotate scalex scaley transx transy), found the end of the file");
        }
        transform_line t{};
        const int fields = scan_transform_line(std::string(line), t);
        if (fields < 6)
            refuse(filename, reader.line_number(),
                   "expected six fields (map_element rotate scalex scaley transx transy), found " +
                       std::to_string(fields));
        if (t.map_element < 0 || t.map_element >= map_polygons.num_poly) {
            if (map_polygons.num_poly <= 0)
                refuse(filename, reader.line_number(),
                       "map_element " + std::to_string(t.map_element) + " names no polygon: the map list is empty");
            refuse(filename, reader.line_number(),
                   "expected a map_element from 0 to " + std::to_string(map_polygons.num_poly - 1) +
                       ", found " + std::to_string(t.map_element));
        }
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
