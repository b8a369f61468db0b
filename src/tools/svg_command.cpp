// fdmatch-tools svg: every map polygon in its place, and over each the
// candidate that matched it best in the first pass, carried onto it by the
// fitted scale and rotation and the difference of the means.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "polygon/polygon_store.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/fit_options.h"
#include "tools/output_file.h"
#include "tools/pair_scores.h"
#include "tools/strict_polygon_reader.h"
#include "tools/text_escaping.h"

namespace fdmatch {

namespace {

const char* const command = "fdmatch-tools svg";

const char* const help =
    "Usage: fdmatch-tools svg MAP_FILE CANDIDATE_FILE [--fit robust|classic]\n"
    "                         [--harmonics K] [-o OUT.svg]\n"
    "Draws every map polygon in its place and, over each one, the candidate that\n"
    "matched it best in the first pass, carried onto it by the fitted scale and\n"
    "rotation and the difference of the two polygons' means. Each map polygon is\n"
    "labelled with its index, its best candidate's index and their score. Either\n"
    "file may be '-', standard input.\n"
    "\n"
    "  --fit robust|classic  the fit, as for 'fdmatch-tools scores' (default\n"
    "                        robust)\n"
    "  --harmonics K         harmonics of the robust fit (1 to 128, default 32)\n"
    "  -o, --output OUT.svg  write to OUT.svg instead of standard output\n"
    "      --help            show this help\n"
    "\n"
    "The picture is an SVG 1.1 file; y points up, as in the polygon files.\n";

constexpr double drawing_width = 800;  // pixels, without the margins
constexpr double margin = 110;  // room for labels centred on polygons at the edge

// Page coordinates of the map's coordinates. They are first brought by a
// power of two (exact) to a largest magnitude in [1, 2), so that an extent
// of 1e-320 or one of 1e308 either side of 0 gives a finite scale and every
// drawn number is finite.
struct frame {
    int exponent;
    double min_x, max_y, pixels_per_unit;
    double px(double x) const { return margin + (std::ldexp(x, -exponent) - min_x) * pixels_per_unit; }
    double py(double y) const { return margin + (max_y - std::ldexp(y, -exponent)) * pixels_per_unit; }
};

// A carried candidate may lie far off the picture (a failed fit); it is
// left out rather than written with coordinates of hundreds of digits.
constexpr double farthest_pixel = 1e6;

// The candidate's points carried onto map polygon j by the pair's fit.
struct carried_point {
    double x, y;
};

void carry(const poly_type& candidate, const double cand_mean[2], const double map_mean[2],
           const pair_score& fit, carried_point* out) {
    const double c = std::cos(fit.rotation);
    const double s = std::sin(fit.rotation);
    for (int k = 0; k < candidate.num_points; ++k) {
        const double x = candidate.points[k].x - cand_mean[0];
        const double y = candidate.points[k].y - cand_mean[1];
        out[k].x = map_mean[0] + fit.scale * (c * x - s * y);
        out[k].y = map_mean[1] + fit.scale * (s * x + c * y);
    }
}

bool all_finite(const carried_point* points, int n) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y)) return false;
    return true;
}

bool on_page(const frame& f, const carried_point* points, int n) {
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(f.px(points[k].x)) <= farthest_pixel) || !(std::fabs(f.py(points[k].y)) <= farthest_pixel))
            return false;
    return true;
}

void write_path(std::FILE* out, const char* id, int index, const frame& f,
                const carried_point* points, int n) {
    std::fprintf(out, "    <path id=\"%s-%d\" d=\"", id, index);
    for (int k = 0; k < n; ++k)
        std::fprintf(out, "%s%.2f,%.2f", k == 0 ? "M" : " L", f.px(points[k].x), f.py(points[k].y));
    std::fputs("\"/>\n", out);
}

void write_picture(std::FILE* out, const polylist_type& map_polygons,
                   const polylist_type& can_polygons, const pass_scores& pass, fit_kind fit,
                   const std::string& map_file, const std::string& candidate_file) {
    std::vector<carried_point> carried(MAX_POINTS);
    carried_point* const points = carried.data();

    double largest = 0;
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) {
            const double x = polygon.points[k].x, y = polygon.points[k].y;
            if (std::isfinite(x) && std::isfinite(y)) largest = std::max({largest, std::fabs(x), std::fabs(y)});
        }
    }
    const int exponent = largest > 0 ? std::ilogb(largest) : 0;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool any = false;
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) {
            const double x = std::ldexp(polygon.points[k].x, -exponent);
            const double y = std::ldexp(polygon.points[k].y, -exponent);
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (!any) {
                min_x = max_x = x;
                min_y = max_y = y;
                any = true;
            }
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
    }
    // The map polygons fix the frame; a candidate carried far off by a
    // failed fit is cut at the edge rather than shrinking the map to a dot.
    // A map of one point (or none) is drawn at the scale of its magnitude.
    double extent = std::max(max_x - min_x, max_y - min_y);
    if (!(extent > 0)) extent = 1;
    const frame f{exponent, min_x, max_y, drawing_width / extent};
    const double width = 2 * margin + (max_x - min_x) * f.pixels_per_unit;
    const double height = 2 * margin + 20 + (max_y - min_y) * f.pixels_per_unit;

    const char* score_label = fit == fit_kind::classic ? "MSE" : "residual";
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
               "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
               "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n",
               out);
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
                 "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
                 std::ceil(width), std::ceil(height), std::ceil(width), std::ceil(height));
    std::fprintf(out, "  <title>%s matched against %s (%s fit)</title>\n",
                 xml_escaped(candidate_file).c_str(), xml_escaped(map_file).c_str(), fit_name(fit));
    std::fputs("  <rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"white\"/>\n", out);

    std::fputs("  <g id=\"map-polygons\" fill=\"#dce6f2\" fill-opacity=\"0.6\" stroke=\"#1f3b5c\" "
               "stroke-width=\"1.5\" stroke-linejoin=\"round\">\n",
               out);
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) points[k] = {polygon.points[k].x, polygon.points[k].y};
        if (all_finite(points, polygon.num_points) && on_page(f, points, polygon.num_points))
            write_path(out, "map", j, f, points, polygon.num_points);
    }
    std::fputs("  </g>\n", out);

    // The best candidate of each map polygon: the first smallest score in
    // the map polygon's column of the first pass.
    int best[MAX_POLYGONS];
    for (int j = 0; j < pass.map_count; ++j) {
        best[j] = -1;
        for (int i = 0; i < pass.cand_count; ++i) {
            const double score = pass.pairs[i][j].score;
            if (std::isnan(score)) continue;
            if (best[j] < 0 || score < pass.pairs[best[j]][j].score) best[j] = i;
        }
    }

    std::fputs("  <g id=\"best-candidates\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\" "
               "stroke-dasharray=\"5,3\" stroke-linejoin=\"round\">\n",
               out);
    bool drawn[MAX_POLYGONS] = {};
    for (int j = 0; j < pass.map_count; ++j) {
        if (best[j] < 0) continue;
        const poly_type& candidate = can_polygons.list[best[j]];
        carry(candidate, pass.cand_mean[best[j]], pass.map_mean[j], pass.pairs[best[j]][j], points);
        if (!all_finite(points, candidate.num_points) || !on_page(f, points, candidate.num_points)) continue;
        write_path(out, "candidate-on-map", j, f, points, candidate.num_points);
        drawn[j] = true;
    }
    std::fputs("  </g>\n", out);

    std::fputs("  <g id=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#111111\" "
               "text-anchor=\"middle\">\n",
               out);
    for (int j = 0; j < pass.map_count; ++j) {
        const double x = f.px(pass.map_mean[j][0]);
        const double y = f.py(pass.map_mean[j][1]);
        if (!(std::fabs(x) <= farthest_pixel) || !(std::fabs(y) <= farthest_pixel)) continue;
        std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">map %d</text>\n", x, y - 2, j);
        if (best[j] < 0) {
            std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">no candidate scored</text>\n", x, y + 12);
            continue;
        }
        // Six decimals as fdmatch shows a score, but no hundreds of digits
        // for the error of a huge outline.
        const double score = pass.pairs[best[j]][j].score;
        std::fprintf(out, std::fabs(score) < 1e9 ? "    <text x=\"%.2f\" y=\"%.2f\">cand %d, %s %.6f%s</text>\n"
                                                 : "    <text x=\"%.2f\" y=\"%.2f\">cand %d, %s %.6g%s</text>\n",
                     x, y + 12, best[j], score_label, score,
                     drawn[j] ? "" : " (fit off the picture)");
    }
    std::fprintf(out,
                 "    <text x=\"%.2f\" y=\"%.2f\" text-anchor=\"start\">blue: map polygons; red "
                 "dashed: the best candidate of each, carried onto it (%s fit)</text>\n",
                 margin, height - 12, fit_name(fit));
    std::fputs("  </g>\n</svg>\n", out);
}

}  // namespace

int svg_command(const std::vector<std::string>& args) {
    const parsed_command_line line = parse_command_line(
        command, args, {{"fit", 0, true}, {"harmonics", 0, true}, {"output", 'o', true}});
    if (line.has("help")) {
        std::fputs(help, stdout);
        return 0;
    }
    if (line.operands.size() != 2) usage_error(command, "needs MAP_FILE and CANDIDATE_FILE");
    const fit_choice choice = read_fit_options(command, line);
    const std::string& map_file = line.operands[0];
    const std::string& candidate_file = line.operands[1];

    // Each file is read once: the fit resamples copies, and the vertices
    // as read are drawn.
    const polylist_ptr map_polygons = read_polygon_file(map_file, "map file");
    const polylist_ptr read_candidates =
        map_file == "-" && candidate_file == "-" ? nullptr : read_polygon_file(candidate_file, "candidate file");
    const polylist_type& can_polygons = read_candidates ? *read_candidates : *map_polygons;
    const auto scores = std::make_unique<file_scores>();
    score_lists(*map_polygons, can_polygons, choice.fit, choice.harmonics, *scores);

    output_file out(line.value_or("output", ""));
    write_picture(out.stream(), *map_polygons, can_polygons, scores->passes[0], choice.fit,
                  map_file, candidate_file);
    out.finish();
    return 0;
}

}  // namespace fdmatch
