// Which map outline is each candidate: the catalogue matcher's front.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "catalog/match_result.h"
#include "common/outline.h"

namespace fdmatch {

enum class assign_mode { best, one_to_one };

// What a row's score is: with a shortlist, the alignment distance of the
// re-ranking (the trimmed mean closest-point distance between the aligned
// outlines, both ways, over the map outline's size: 0 for the same shape);
// with shortlist 0, the Fourier score (the share of the map's harmonic
// energy the best similarity leaves unexplained, in [0, 1]), which is
// always in the row's fourier_score.
struct match_options {
    int harmonics = 32;                 // harmonics 1..K of the descriptor
    bool any_orientation = true;        // false: a candidate is matched only as traced
    bool allow_mirror = false;          // reflections allowed too
    double max_score = std::numeric_limits<double>::infinity();
    std::size_t shortlist = 8;          // map outlines re-ranked per candidate; 0: none
    unsigned threads = 0;               // 0: every core
    assign_mode assign = assign_mode::best;
    // Catalogues of more map outlines than this are searched through a
    // magnitude index built for the run rather than by scanning every
    // outline's bound per candidate; the rows are the same either way. The
    // walk reads a shrinking share of the rows as catalogues grow (about a
    // third at 50 000 outlines, a fifth at 200 000) but costs more per row:
    // at those sizes the scan is still the faster, so the index waits for
    // catalogues of millions.
    std::size_t index_above = 1000000;
};

class map_catalogue;
struct shape_descriptor;

// Called as candidates finish, with how many are done of how many; from any
// worker thread, never two calls at once.
using match_progress = std::function<void(std::size_t done, std::size_t total)>;

// One row per candidate, in candidate order; identical for every thread
// count. The candidates must be described with the catalogue's harmonic
// count (describe_outline(points, maps.harmonics())), which overrides
// options.harmonics; std::invalid_argument otherwise.
std::vector<match_row> match_described(const map_catalogue& maps,
                                       const std::vector<shape_descriptor>& candidates,
                                       const match_options& options,
                                       const match_progress& progress = {});

// The same from the outlines themselves.
std::vector<match_row> match_outlines(const std::vector<outline>& maps,
                                      const std::vector<outline>& candidates,
                                      const match_options& options);

}  // namespace fdmatch
