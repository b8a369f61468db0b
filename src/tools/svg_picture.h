// What both layouts of the svg command draw: the map polygons, the best
// candidate of each from the first pass carried onto it, ids and scores.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/shape_frame.h"
#include "polygon/polygon_store.h"
#include "tools/pair_scores.h"
#include "tools/svg_grid_layout.h"

namespace fdmatch {

struct match_picture {
    const polylist_type& maps;
    const polylist_type& candidates;
    const std::vector<std::string>& map_ids;
    const std::vector<std::string>& candidate_ids;
    const std::vector<shape_frame>& map_frames;
    const pass_scores& pass;  // the first pass: candidates against the map
    fit_kind fit;
    std::string map_file;
    std::string candidate_file;
};

struct carried_point {
    double x, y;
};

// A carried candidate may lie far off the picture (a failed fit); it is
// left out rather than written with coordinates of hundreds of digits.
constexpr double FARTHEST_PIXEL = 1e6;

// The best candidate of each map polygon: the first smallest score in the
// map polygon's column of the pass; -1 when none scored.
std::vector<int> best_candidates(const pass_scores& pass);

// The candidate's points carried onto the map polygon by the pair's fitted
// scale and rotation and the difference of the two polygons' means.
void carry(const poly_type& candidate, const double cand_mean[2], const double map_mean[2],
           const pair_score& fit, carried_point* out);

bool all_finite(const carried_point* points, int n);

// "residual" (robust) or "MSE" (classic), as the labels name the score.
const char* score_label(fit_kind fit);

// "residual 0.000000": six decimals as fdmatch shows a score, but no
// hundreds of digits for the error of a huge outline.
std::string score_text(fit_kind fit, double score);

// The XML declaration, the doctype, the opening svg element of the size
// given and its title: `escaped_title` as it goes into the file, or the
// picture's files and fit.
void write_svg_head(std::FILE* out, const std::string& escaped_title, double width, double height);
void write_svg_start(std::FILE* out, const match_picture& picture, double width, double height);

// "CANDIDATES matched against MAP (robust fit)", escaped for XML.
std::string picture_title(const match_picture& picture);

// One cell of the grid layout, as its source fills it: the map shape, the
// candidate carried onto it (when has_candidate), and the label lines (an
// empty one is left out; the last one is told when the candidate falls
// off the cell).
struct grid_pair {
    std::vector<carried_point> map;
    std::vector<carried_point> candidate;
    bool has_candidate = false;
    std::string lines[GRID_LABEL_LINES];
};

struct grid_page {
    std::string escaped_title;
    std::string legend;  // the line above the cells
    int count;           // cells
};

// Fills cell j's pair (handed over empty); called once per cell, in order,
// so only one pair is held at a time.
using grid_pair_source = std::function<void(int j, grid_pair& pair)>;

// The grid layout of any list of pairs: one cell each, in rows, each pair
// scaled to fill its cell, clipped to it, its labels beneath.
void write_grid(std::FILE* out, const grid_page& page, const grid_pair_source& pair_at);

// Either layout, whole.
void write_in_place_picture(std::FILE* out, const match_picture& picture);
void write_grid_picture(std::FILE* out, const match_picture& picture);

}  // namespace fdmatch
