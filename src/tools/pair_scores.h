// The two matching passes over a map list and a candidate list, with every
// pair's fitted transform and score kept instead of printed.
#pragma once

#include <string>

#include "matching/match_pass.h"

namespace fdmatch {

enum class fit_kind { classic, robust };

// Whether a candidate is also fitted traced the other way round: GIS
// sources wind their rings either way (Shapefile clockwise, GeoPackage and
// GeoJSON mostly counter-clockwise), and a ring traced backwards fits its
// own copy badly.
enum class orientation_choice { same, any };

using pass_scores = pass_result;

struct file_scores {
    // Pass 1: the candidates against the map. Pass 2: the roles exchanged,
    // so its candidates are the map's polygons.
    pass_scores passes[2];
    // [pass][candidate][map]: whether the pair's fit is that of the pass's
    // candidate traced backwards; never with orientation_choice::same.
    bool reversed[2][MAX_POLYGONS][MAX_POLYGONS];
};

// Runs both passes over copies of the lists, which stay as read. The
// classic fit runs the very pair matching of fdmatch without its trace, on
// the coordinates as they are; the robust fit uses `harmonics` harmonics
// (1 to 128) of each outline taken into a frame of its own, and reports the
// scale and the means in the original coordinates.
//
// With orientation_choice::any each pass's candidates are fitted traced
// backwards too, and each pair keeps the better fit (the one traced as read
// on a tie or a NaN); each pass's best pair is then chosen again by the
// fit's rule over the pairs kept. The backward ring holds the very points of
// the forward one, so its scale and rotation carry the candidate as read
// just as well; the means are those of the candidates as read.
void score_lists(const polylist_type& maps, const polylist_type& candidates, fit_kind fit,
                 int harmonics, file_scores& out, orientation_choice orientation = orientation_choice::same);

// Reads both polygon files strictly, once each ("-" is standard input, read
// once even when named twice), and scores them. Throws fdmatch_error.
void score_files(const std::string& map_file, const std::string& candidate_file, fit_kind fit,
                 int harmonics, file_scores& out);

// Copies the polygons a list holds (and only the points they hold).
void copy_polygons(const polylist_type& from, polylist_type& to);

}  // namespace fdmatch
