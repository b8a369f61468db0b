// The in-place layout: every map polygon where it lies, and over each the
// candidate that matched it best, carried onto it. A lon/lat map's shapes
// come in metres about their own centroids; each is drawn at its
// centroid's place in an equirectangular view about the first one, which
// keeps every outline true and the layout roughly so.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text_escaping.h"
#include "tools/fit_options.h"
#include "tools/svg_grid_layout.h"
#include "tools/svg_picture.h"

namespace fdmatch {

namespace {

constexpr double drawing_width = 800;  // pixels, without the margins
constexpr double margin = 110;  // room for labels centred on polygons at the edge
constexpr std::size_t label_characters = 40;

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

// Where each map polygon's coordinates are placed: nothing moves for a
// planar map; a shape in a local frame moves to its centroid's place.
std::vector<carried_point> placements(const std::vector<shape_frame>& frames, int count) {
    constexpr double earth_radius = 6371008.8;  // metres, the mean radius
    constexpr double radian = 3.141592653589793 / 180;
    std::vector<carried_point> offsets(count, carried_point{0, 0});
    const shape_frame* reference = nullptr;
    for (int j = 0; j < count && j < static_cast<int>(frames.size()); ++j) {
        const shape_frame& f = frames[j];
        if (!f.local) continue;
        if (reference == nullptr) reference = &f;
        double longitude = f.centre_x - reference->centre_x;
        longitude -= 360 * std::round(longitude / 360);
        offsets[j].x = earth_radius * longitude * radian * std::cos(reference->centre_y * radian);
        offsets[j].y = earth_radius * (f.centre_y - reference->centre_y) * radian;
    }
    return offsets;
}

void shift(carried_point* points, int n, carried_point by) {
    for (int k = 0; k < n; ++k) {
        points[k].x += by.x;
        points[k].y += by.y;
    }
}

bool on_page(const frame& f, const carried_point* points, int n) {
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(f.px(points[k].x)) <= FARTHEST_PIXEL) || !(std::fabs(f.py(points[k].y)) <= FARTHEST_PIXEL))
            return false;
    return true;
}

void write_path(std::FILE* out, const char* id, int index, const frame& f, const carried_point* points, int n) {
    std::fprintf(out, "    <path id=\"%s-%d\" d=\"", id, index);
    for (int k = 0; k < n; ++k)
        std::fprintf(out, "%s%.2f,%.2f", k == 0 ? "M" : " L", f.px(points[k].x), f.py(points[k].y));
    std::fputs("\"/>\n", out);
}

}  // namespace

void write_in_place_picture(std::FILE* out, const match_picture& picture) {
    const polylist_type& map_polygons = picture.maps;
    const pass_scores& pass = picture.pass;
    std::vector<carried_point> carried(MAX_POINTS);
    carried_point* const points = carried.data();
    const std::vector<carried_point> offsets = placements(picture.map_frames, map_polygons.num_poly);

    double largest = 0;
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) {
            const double x = polygon.points[k].x + offsets[j].x, y = polygon.points[k].y + offsets[j].y;
            if (std::isfinite(x) && std::isfinite(y)) largest = std::max({largest, std::fabs(x), std::fabs(y)});
        }
    }
    const int exponent = largest > 0 ? std::ilogb(largest) : 0;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool any = false;
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) {
            const double x = std::ldexp(polygon.points[k].x + offsets[j].x, -exponent);
            const double y = std::ldexp(polygon.points[k].y + offsets[j].y, -exponent);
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

    write_svg_start(out, picture, width, height);
    std::fputs("  <g id=\"map-polygons\" fill=\"#dce6f2\" fill-opacity=\"0.6\" stroke=\"#1f3b5c\" "
               "stroke-width=\"1.5\" stroke-linejoin=\"round\">\n",
               out);
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) points[k] = {polygon.points[k].x, polygon.points[k].y};
        shift(points, polygon.num_points, offsets[j]);
        if (all_finite(points, polygon.num_points) && on_page(f, points, polygon.num_points))
            write_path(out, "map", j, f, points, polygon.num_points);
    }
    std::fputs("  </g>\n", out);

    const std::vector<int> best = best_candidates(pass);
    std::fputs("  <g id=\"best-candidates\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\" "
               "stroke-dasharray=\"5,3\" stroke-linejoin=\"round\">\n",
               out);
    std::vector<bool> drawn(pass.map_count, false);
    for (int j = 0; j < pass.map_count; ++j) {
        if (best[j] < 0) continue;
        const poly_type& candidate = picture.candidates.list[best[j]];
        carry(candidate, pass.cand_mean[best[j]], pass.map_mean[j], pass.pairs[best[j]][j], points);
        shift(points, candidate.num_points, offsets[j]);
        if (!all_finite(points, candidate.num_points) || !on_page(f, points, candidate.num_points)) continue;
        write_path(out, "candidate-on-map", j, f, points, candidate.num_points);
        drawn[j] = true;
    }
    std::fputs("  </g>\n", out);

    std::fputs("  <g id=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#111111\" "
               "text-anchor=\"middle\">\n",
               out);
    for (int j = 0; j < pass.map_count; ++j) {
        const double x = f.px(pass.map_mean[j][0] + offsets[j].x);
        const double y = f.py(pass.map_mean[j][1] + offsets[j].y);
        if (!(std::fabs(x) <= FARTHEST_PIXEL) || !(std::fabs(y) <= FARTHEST_PIXEL)) continue;
        std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">map %s</text>\n", x, y - 2,
                     xml_escaped(fitted_label(picture.map_ids[j], label_characters)).c_str());
        if (best[j] < 0) {
            std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">no candidate scored</text>\n", x, y + 12);
            continue;
        }
        std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">cand %s, %s%s</text>\n", x, y + 12,
                     xml_escaped(fitted_label(picture.candidate_ids[best[j]], label_characters)).c_str(),
                     score_text(picture.fit, pass.pairs[best[j]][j].score).c_str(),
                     drawn[j] ? "" : " (fit off the picture)");
    }
    std::fprintf(out,
                 "    <text x=\"%.2f\" y=\"%.2f\" text-anchor=\"start\">blue: map polygons; red "
                 "dashed: the best candidate of each, carried onto it (%s fit)</text>\n",
                 margin, height - 12, fit_name(picture.fit));
    std::fputs("  </g>\n</svg>\n", out);
}

}  // namespace fdmatch
