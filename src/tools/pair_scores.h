// The two matching passes over a map file and a candidate file, with every
// pair's fitted transform and score kept instead of printed.
#pragma once

#include "polygon/polygon_store.h"

enum class fit_kind { classic, robust };

struct pair_score {
    double scale;
    double rotation;     // radians
    double phase_shift;  // radians
    double score;        // classic: the MSE fdmatch prints; robust: the scale-free residual
};

struct pass_scores {
    int cand_count = 0;
    int map_count = 0;
    pair_score pairs[MAX_POLYGONS][MAX_POLYGONS];  // [candidate][map]
    // The pass's best pair: the first smallest score in candidate-major
    // order; -1 and -1 when no pair scored (classic: below 1e41).
    int best_cand = -1;
    int best_map = -1;
    double best_score = 0;
    // The means (a0, c0) of each polygon of the two lists.
    double cand_mean[MAX_POLYGONS][2];
    double map_mean[MAX_POLYGONS][2];
};

struct file_scores {
    // Pass 1: the candidate file against the map file. Pass 2: the roles
    // exchanged, so its candidates are the map file's polygons.
    pass_scores passes[2];
};

// Runs both passes. The classic fit runs the very pair matching of fdmatch
// with its console output and listing files switched off; the robust fit
// uses `harmonics` harmonics (1 to 128). Throws fdmatch_error when a file
// can't be read. Uses map_polygons and can_polygons as working storage.
void score_files(const char* map_file, const char* candidate_file, fit_kind fit, int harmonics,
                 file_scores& out);
