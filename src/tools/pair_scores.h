// The two matching passes over a map list and a candidate list, with every
// pair's fitted transform and score kept instead of printed.
#pragma once

#include <string>

#include "matching/match_pass.h"

namespace fdmatch {

enum class fit_kind { classic, robust };

using pass_scores = pass_result;

struct file_scores {
    // Pass 1: the candidates against the map. Pass 2: the roles exchanged,
    // so its candidates are the map's polygons.
    pass_scores passes[2];
};

// Runs both passes over copies of the lists, which stay as read. The
// classic fit runs the very pair matching of fdmatch without its trace, on
// the coordinates as they are; the robust fit uses `harmonics` harmonics
// (1 to 128) of each outline taken into a frame of its own, and reports the
// scale and the means in the original coordinates.
void score_lists(const polylist_type& maps, const polylist_type& candidates, fit_kind fit,
                 int harmonics, file_scores& out);

// Reads both polygon files strictly, once each ("-" is standard input, read
// once even when named twice), and scores them. Throws fdmatch_error.
void score_files(const std::string& map_file, const std::string& candidate_file, fit_kind fit,
                 int harmonics, file_scores& out);

// Copies the polygons a list holds (and only the points they hold).
void copy_polygons(const polylist_type& from, polylist_type& to);

}  // namespace fdmatch
