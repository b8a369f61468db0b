// The two matching passes over a map file and a candidate file, with every
// pair's fitted transform and score kept instead of printed.
#pragma once

#include "matching/match_pass.h"

namespace fdmatch {

enum class fit_kind { classic, robust };

using pass_scores = pass_result;

struct file_scores {
    // Pass 1: the candidate file against the map file. Pass 2: the roles
    // exchanged, so its candidates are the map file's polygons.
    pass_scores passes[2];
};

// Runs both passes. The classic fit runs the very pair matching of fdmatch
// without its trace; the robust fit uses `harmonics` harmonics (1 to 128).
// Throws fdmatch_error when a file can't be read.
void score_files(const char* map_file, const char* candidate_file, fit_kind fit, int harmonics,
                 file_scores& out);

}  // namespace fdmatch
