/*
 * Provides what the picture writers share: choosing each map polygon's best candidate, moving its
 * points onto that polygon, and writing score text and the start of the SVG document. The index
 * from best_candidates selects the polygon, mean and pair fit that carry needs, and all_finite
 * then tells whether the result has usable coordinates. write_svg_head leaves the svg element
 * open, so its caller has to write the closing tag.
 */
#include "tools/svg_picture.h"

#include <cmath>

#include "common/text_escaping.h"
#include "tools/fit_options.h"

namespace fdmatch {

std::vector<int> best_candidates(const pass_scores& pass) {
    std::vector<int> best(pass.map_count, -1);
    for (int j = 0; j < pass.map_count; ++j) {
        for (int i = 0; i < pass.cand_count; ++i) {
            const double score = pass.pairs[i][j].score;
            // A NaN taken as best would stay, because no later score compares less than NaN.
            if (std::isnan(score)) continue;
            // Strictly less, so the earlier candidate wins a tie.
            if (best[j] < 0 || score < pass.pairs[best[j]][j].score) best[j] = i;
        }
    }
    return best;
}

// Centres each point on the candidate's mean, rotates and scales it, then adds the map mean. With
// a quarter turn and scale 2, a point at (1, 0) from the candidate's mean lands at (0, 2) from the
// map's. out needs room for candidate.num_points points.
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

const char* score_label(fit_kind fit) { return fit == fit_kind::classic ? "MSE" : "residual"; }

std::string score_text(fit_kind fit, double score) {
    char text[64];
    std::snprintf(text, sizeof text, std::fabs(score) < 1e9 ? "%s %.6f" : "%s %.6g", score_label(fit), score);
    return text;
}

std::string picture_title(const match_picture& picture) {
    return xml_escaped(picture.candidate_file) + " matched against " + xml_escaped(picture.map_file) + " (" +
           fit_name(picture.fit) + " fit)";
}

void write_svg_head(std::FILE* out, const std::string& escaped_title, double width, double height) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
               "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
               "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n",
               out);
    // Rounded up so that no part of a pixel is cut off; the viewBox has the same size, so one unit
    // is one pixel.
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
                 "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
                 std::ceil(width), std::ceil(height), std::ceil(width), std::ceil(height));
    std::fprintf(out, "  <title>%s</title>\n", escaped_title.c_str());
    std::fputs("  <rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"white\"/>\n", out);
}

void write_svg_start(std::FILE* out, const match_picture& picture, double width, double height) {
    write_svg_head(out, picture_title(picture), width, height);
}

}  // namespace fdmatch
