// The grid layout: each map polygon with its best candidate in a cell of
// its own, both scaled to fill the cell, ids and score beneath, so that a
// long list of matches stays readable. Every cell is clipped to itself, so
// nothing drawn in one (a wide glyph, a fit gone astray) reaches another.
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

// Writes an SVG page with one cell for each pair, the pairs being supplied by a callback. For each
// cell write_grid clears a shared grid_pair, has the callback fill it, picks a bounding box, turns
// that into a cell_frame and writes outlines and labels through it. write_grid_picture supplies
// such a callback from match scores: it looks up the best candidate, carries its points onto the
// map polygon and sets the label lines. An outline that is not finite or lies too far off the page
// is left out, but its cell and labels are still written.
constexpr double title_band = 30;  // pixels above the first row, for the legend
constexpr double legend_width = 360;

// Bounds of the finite points added so far. Until any is true the zeros are not bounds, so
// frame_for tests it first. Adding (2, 5) and then (4, 1) gives x from 2 to 4, y from 1 to 5 and
// an extent of 4.
struct box {
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool any = false;

    void add(double x, double y) {
        // An infinity would spoil the extent, and a NaN taken as the first point would stay for
        // good, since every comparison with it is false.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        // The first point sets both ends, so a shape far from the origin is not stretched to
        // include (0, 0).
        if (!any) {
            min_x = max_x = x;
            min_y = max_y = y;
            any = true;
            return;
        }
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    double extent() const { return std::max(max_x - min_x, max_y - min_y); }
};

// Page coordinates of one cell: the pair's box, first brought to a largest
// magnitude in [1, 2) by a power of two, centred in the cell's square.
struct cell_frame {
    int exponent = 0;
    double centre_x = 0, centre_y = 0;  // of the box, scaled by 2^-exponent
    double pixels_per_unit = 1;
    double page_x = 0, page_y = 0;      // the square's centre on the page

    double px(double x) const { return page_x + (std::ldexp(x, -exponent) - centre_x) * pixels_per_unit; }
    // Subtracted, because y grows downwards on an SVG page but upwards in the polygons.
    double py(double y) const { return page_y - (std::ldexp(y, -exponent) - centre_y) * pixels_per_unit; }
};

// Takes x from 100 to 300 and y from 0 to 100 in a square of 100 pixels as follows: the largest
// magnitude 300 gives exponent 8, so x becomes 0.390625 to 1.171875 with centre 0.78125 and extent
// 0.78125. That makes 128 pixels per unit, and x = 300 lands 50 pixels right of the centre, on the
// square's edge.
cell_frame frame_for(const box& b, const grid_cell& cell) {
    cell_frame f;
    f.page_x = cell.square_x + cell.square_size / 2;
    f.page_y = cell.square_y + cell.square_size / 2;
    if (!b.any) return f;
    const double largest = std::max({std::fabs(b.min_x), std::fabs(b.max_x), std::fabs(b.min_y), std::fabs(b.max_y)});
    // Scaling comes before the subtractions below, which could overflow on coordinates near the
    // limit of double. Zero is kept from ilogb, which has no true exponent to return for it.
    f.exponent = largest > 0 ? std::ilogb(largest) : 0;
    const double min_x = std::ldexp(b.min_x, -f.exponent), max_x = std::ldexp(b.max_x, -f.exponent);
    const double min_y = std::ldexp(b.min_y, -f.exponent), max_y = std::ldexp(b.max_y, -f.exponent);
    f.centre_x = min_x / 2 + max_x / 2;
    f.centre_y = min_y / 2 + max_y / 2;
    const double extent = std::max(max_x - min_x, max_y - min_y);
    // The longer side sets one scale for both axes, so shapes keep their proportions. A box
    // without extent, such as a single point, would otherwise divide by zero.
    f.pixels_per_unit = extent > 0 ? cell.square_size / extent : 1;
    return f;
}

// The tests are written as a negated <= so that a NaN counts as out of reach. One vertex too far
// away rejects the whole outline.
bool in_reach(const cell_frame& f, const carried_point* points, int n) {
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(f.px(points[k].x)) <= FARTHEST_PIXEL) || !(std::fabs(f.py(points[k].y)) <= FARTHEST_PIXEL))
            return false;
    return true;
}

void write_path(std::FILE* out, const char* id, int index, const cell_frame& f, const carried_point* points,
                int n, const char* style) {
    // The index keeps the ids unique across the page, as in map-3. Z closes the contour, so the
    // first point need not be repeated.
    std::fprintf(out, "      <path id=\"%s-%d\" %s d=\"", id, index, style);
    for (int k = 0; k < n; ++k)
        std::fprintf(out, "%s%.2f,%.2f", k == 0 ? "M" : " L", f.px(points[k].x), f.py(points[k].y));
    std::fputs(" Z\"/>\n", out);
}

// The text is fitted before it is escaped, so fitting cannot cut through an entity such as &amp;.
void write_label(std::FILE* out, const grid_cell& cell, int line, const std::string& text) {
    std::fprintf(out, "      <text x=\"%.2f\" y=\"%.2f\">%s</text>\n", cell.label_x, cell.label_y[line],
                 xml_escaped(fitted_label(text)).c_str());
}

}  // namespace

// Calls pair_at once for each cell, in order from 0. The title is passed on as it is and must
// arrive escaped, while the legend is escaped here.
void write_grid(std::FILE* out, const grid_page& page, const grid_pair_source& pair_at) {
    const int count = page.count;
    grid_pair pair;
    // A page of one cell still holds the legend.
    write_svg_head(out, page.escaped_title, std::max(grid_width(count), legend_width), grid_height(count, title_band));
    std::fprintf(out,
                 "  <text x=\"%.2f\" y=\"%.2f\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#111111\">"
                 "%s</text>\n",
                 GRID_PADDING, title_band - 12, xml_escaped(page.legend).c_str());
    for (int j = 0; j < count; ++j) {
        const grid_cell cell = grid_cell_at(j, count, title_band);
        // The callback may append points and leave label lines unset, so anything left from the
        // previous cell would show up in this one.
        pair.map.clear();
        pair.candidate.clear();
        pair.has_candidate = false;
        for (std::string& line : pair.lines) line.clear();
        pair_at(j, pair);
        const carried_point* map_points = pair.map.data();
        const int map_count = static_cast<int>(pair.map.size());
        const carried_point* candidate_points = pair.candidate.data();
        const int candidate_count = static_cast<int>(pair.candidate.size());
        box b;
        for (int k = 0; k < map_count; ++k) b.add(map_points[k].x, map_points[k].y);
        if (pair.has_candidate) {
            // Widened on a copy, so that b remains the map's own box if the result is rejected.
            // With a map 10 across, a joint box of 30 is taken and one of 31 is not.
            box with_candidate = b;
            for (int k = 0; k < candidate_count; ++k) with_candidate.add(candidate_points[k].x, candidate_points[k].y);
            // A fit gone astray is cut at the cell's edge rather than
            // shrinking the map polygon to a dot.
            if (all_finite(candidate_points, candidate_count) && with_candidate.extent() <= 3 * b.extent())
                b = with_candidate;
        }
        const cell_frame f = frame_for(b, cell);

        std::fprintf(out, "  <clipPath id=\"clip-%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/></clipPath>\n",
                     j, cell.x, cell.y, GRID_CELL_WIDTH, GRID_CELL_HEIGHT);
        std::fprintf(out, "  <g id=\"cell-%d\" clip-path=\"url(#clip-%d)\">\n", j, j);
        std::fprintf(out,
                     "    <rect class=\"cell\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
                     "stroke=\"#cccccc\"/>\n",
                     cell.x, cell.y, GRID_CELL_WIDTH, GRID_CELL_HEIGHT);
        std::fputs("    <g stroke-width=\"1.5\" stroke-linejoin=\"round\">\n", out);
        // A value that is not finite would be printed as text that is no number in SVG path data.
        if (all_finite(map_points, map_count) && in_reach(f, map_points, map_count))
            write_path(out, "map", j, f, map_points, map_count,
                       "fill=\"#dce6f2\" fill-opacity=\"0.6\" stroke=\"#1f3b5c\"");
        bool drawn = false;
        if (pair.has_candidate && all_finite(candidate_points, candidate_count) &&
            in_reach(f, candidate_points, candidate_count)) {
            write_path(out, "candidate-on-map", j, f, candidate_points, candidate_count,
                       "fill=\"none\" stroke=\"#c0392b\" stroke-dasharray=\"5,3\"");
            drawn = true;
        }
        std::fputs("    </g>\n", out);
        std::fprintf(out, "    <g class=\"labels\" font-family=\"sans-serif\" font-size=\"%.0f\" fill=\"#111111\" "
                          "text-anchor=\"middle\">\n",
                     GRID_FONT_SIZE);
        for (int line = 0; line < GRID_LABEL_LINES; ++line) {
            // Appended before the test for an empty line, so the note appears even if the callback
            // left the last line unset.
            if (line == GRID_LABEL_LINES - 1 && pair.has_candidate && !drawn) pair.lines[line] += " (fit off the cell)";
            if (!pair.lines[line].empty()) write_label(out, cell, line, pair.lines[line]);
        }
        std::fputs("    </g>\n  </g>\n", out);
    }
    std::fputs("</svg>\n", out);
}

void write_grid_picture(std::FILE* out, const match_picture& picture) {
    const pass_scores& pass = picture.pass;
    const std::vector<int> best = best_candidates(pass);
    const std::string legend =
        std::string("blue: map polygon; red dashed: best candidate (") + fit_name(picture.fit) + " fit)";
    write_grid(out, {picture_title(picture), legend, picture.maps.num_poly}, [&](int j, grid_pair& pair) {
        const poly_type& map = picture.maps.list[j];
        for (int k = 0; k < map.num_points; ++k) pair.map.push_back({map.points[k].x, map.points[k].y});
        pair.lines[0] = "map " + picture.map_ids[j];
        // Map polygons past those the pass covers have no entry in best, so they are treated like
        // those without a candidate: the outline is drawn, with a label saying so.
        const int i = j < pass.map_count ? best[j] : -1;
        if (i < 0) {
            pair.lines[1] = "no candidate scored";
            return;
        }
        const poly_type& candidate = picture.candidates.list[i];
        // Sized first, because carry writes through a bare pointer and cannot grow the vector.
        pair.candidate.resize(static_cast<std::size_t>(candidate.num_points));
        // The pairs are indexed by candidate first and map polygon second.
        carry(candidate, pass.cand_mean[i], pass.map_mean[j], pass.pairs[i][j], pair.candidate.data());
        pair.has_candidate = true;
        pair.lines[1] = "cand " + picture.candidate_ids[i];
        pair.lines[2] = score_text(picture.fit, pass.pairs[i][j].score);
    });
}

}  // namespace fdmatch
