// Pair scores of both passes, by the classic fit or the robust one.
#include "tools/pair_scores.h"

#include <memory>

#include "matching/pair_fit.h"
#include "matching/workspace.h"
#include "polygon/polygon_reader.h"

namespace fdmatch {

namespace {

void score_with(const char* map_file, const char* candidate_file, const pair_fit& fit,
                file_scores& out) {
    const auto ws = std::make_unique<workspace>();
    const auto maps = new_polylist();
    const auto candidates = new_polylist();
    load_polygons(*maps, map_file);
    load_polygons(*candidates, candidate_file);
    out.passes[0] = match_pass(*candidates, *maps, fit, *ws, nullptr);
    // A pass leaves its lists resampled, so the second reads them again.
    load_polygons(*maps, candidate_file);
    load_polygons(*candidates, map_file);
    out.passes[1] = match_pass(*candidates, *maps, fit, *ws, nullptr);
}

}  // namespace

void score_files(const char* map_file, const char* candidate_file, fit_kind fit, int harmonics,
                 file_scores& out) {
    if (fit == fit_kind::classic)
        score_with(map_file, candidate_file, classic_pair_fit(), out);
    else
        score_with(map_file, candidate_file, robust_pair_fit(harmonics), out);
}

}  // namespace fdmatch
