// fdmatch-tools svg: every map polygon in its place, and over each the
// candidate that matched it best in the first pass, carried onto it by the
// fitted scale and rotation and the difference of the means.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/fit_options.h"
#include "tools/output_file.h"
#include "tools/pair_scores.h"

namespace fdmatch {

namespace {

const char* const command = "fdmatch-tools svg";

const char* const help =
    "Usage: fdmatch-tools svg MAP_FILE CANDIDATE_FILE [--fit classic|robust]\n"
    "                         [--harmonics K] [-o OUT.svg]\n"
    "Draws every map polygon in its place and, over each one, the candidate that\n"
    "matched it best in the first pass, carried onto it by the fitted scale and\n"
    "rotation and the difference of the two polygons' means. Each map polygon is\n"
    "labelled with its index, its best candidate's index and their score.\n"
    "\n"
    "  --fit classic|robust  the fit, as for 'fdmatch-tools scores' (default\n"
    "                        classic)\n"
    "  --harmonics K         harmonics of the robust fit (1 to 128, default 32)\n"
    "  -o, --output OUT.svg  write to OUT.svg instead of standard output\n"
    "      --help            show this help\n"
    "\n"
    "The picture is an SVG 1.1 file; y points up, as in the polygon files.\n";

constexpr double drawing_width = 800;  // pixels, without the margins
constexpr double margin = 110;  // room for labels centred on polygons at the edge

struct frame {
    double min_x, max_y, pixels_per_unit;
    double px(double x) const { return margin + (x - min_x) * pixels_per_unit; }
    double py(double y) const { return margin + (max_y - y) * pixels_per_unit; }
};

std::string xml_escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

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

    double min_x = 0, max_x = 1, min_y = 0, max_y = 1;
    bool any = false;
    for (int j = 0; j < map_polygons.num_poly; ++j) {
        const poly_type& polygon = map_polygons.list[j];
        for (int k = 0; k < polygon.num_points; ++k) {
            const double x = polygon.points[k].x, y = polygon.points[k].y;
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
    double extent = std::max(max_x - min_x, max_y - min_y);
    if (!(extent > 0)) extent = 1;
    const frame f{min_x, max_y, drawing_width / extent};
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
        if (all_finite(points, polygon.num_points)) write_path(out, "map", j, f, points, polygon.num_points);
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
        if (!all_finite(points, candidate.num_points)) continue;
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
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">map %d</text>\n", x, y - 2, j);
        if (best[j] < 0) {
            std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">no candidate scored</text>\n", x, y + 12);
            continue;
        }
        std::fprintf(out, "    <text x=\"%.2f\" y=\"%.2f\">cand %d, %s %.6f%s</text>\n", x, y + 12,
                     best[j], score_label, pass.pairs[best[j]][j].score,
                     drawn[j] ? "" : " (fit not finite)");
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

    const auto scores = std::make_unique<file_scores>();
    score_files(map_file.c_str(), candidate_file.c_str(), choice.fit, choice.harmonics, *scores);
    // Draw the vertices as read, not the samples the fit saw.
    const auto map_polygons = new_polylist();
    const auto can_polygons = new_polylist();
    load_polygons(*map_polygons, map_file.c_str());
    load_polygons(*can_polygons, candidate_file.c_str());

    output_file out(line.value_or("output", ""));
    write_picture(out.stream(), *map_polygons, *can_polygons, scores->passes[0], choice.fit,
                  map_file, candidate_file);
    out.finish();
    return 0;
}

}  // namespace fdmatch
