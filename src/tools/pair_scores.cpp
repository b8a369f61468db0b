// Pair scores of both passes, by the classic fit or the robust one.
#include "tools/pair_scores.h"

#include <algorithm>
#include <memory>

#include "matching/pair_fit.h"
#include "matching/workspace.h"
#include "polygon/polygon_reader.h"
#include "tools/outline_frame.h"

namespace fdmatch {

// Writes into the point storage `to` already has and allocates nothing; entries of `to` beyond
// num_poly keep whatever they held.
void copy_polygons(const polylist_type& from, polylist_type& to) {
    to.num_poly = from.num_poly;
    for (int i = 0; i < from.num_poly; ++i) {
        const poly_type& source = from.list[i];
        poly_type& target = to.list[i];
        target.num_points = source.num_points;
        std::copy(source.points, source.points + source.num_points, target.points);
        target.rotate = source.rotate;
        std::copy(source.scale, source.scale + 2, target.scale);
        std::copy(source.translate, source.translate + 2, target.translate);
    }
}

namespace {

// One pass's working copies, and the frame of each outline under the same index as its polygon.
// The frames have to last until carry_back has used them; the classic fit leaves them at the
// identity.
struct pass_lists {
    polylist_ptr candidates = new_polylist();
    polylist_ptr maps = new_polylist();
    outline_frame candidate_frames[MAX_POLYGONS];
    outline_frame map_frames[MAX_POLYGONS];
};

// Changes the points in place; frames[i] is the one record of how to undo it for polygon i.
void frame_list(polylist_type& list, outline_frame* frames) {
    for (int i = 0; i < list.num_poly; ++i) frames[i] = frame_outline(list.list[i]);
}

// A pair's scale depends on both frames, a mean on that of its own outline. Rotation, phase shift
// and score are left alone, since moving and evenly resizing an outline does not alter them, so
// the best pair stands too.
void carry_back(pass_scores& pass, const pass_lists& lists) {
    for (int i = 0; i < pass.cand_count; ++i)
        for (int j = 0; j < pass.map_count; ++j)
            pass.pairs[i][j].scale =
                original_scale(pass.pairs[i][j].scale, lists.candidate_frames[i], lists.map_frames[j]);
    for (int i = 0; i < pass.cand_count; ++i)
        for (int axis = 0; axis < 2; ++axis)
            pass.cand_mean[i][axis] = lists.candidate_frames[i].original(axis, pass.cand_mean[i][axis]);
    for (int j = 0; j < pass.map_count; ++j)
        for (int axis = 0; axis < 2; ++axis)
            pass.map_mean[j][axis] = lists.map_frames[j].original(axis, pass.map_mean[j][axis]);
}

pass_scores run_pass(const polylist_type& candidates, const polylist_type& maps, fit_kind kind,
                     const pair_fit& fit, workspace& ws) {
    // A pass resamples its lists in place; the lists as read stay for the
    // other pass and for the caller.
    pass_lists lists;
    copy_polygons(candidates, *lists.candidates);
    copy_polygons(maps, *lists.maps);
    // Returns ahead of the framing, so the classic fit works on the coordinates as read and has
    // nothing to carry back.
    if (kind == fit_kind::classic) return match_pass(*lists.candidates, *lists.maps, fit, ws, nullptr);
    frame_list(*lists.candidates, lists.candidate_frames);
    frame_list(*lists.maps, lists.map_frames);
    pass_scores pass = match_pass(*lists.candidates, *lists.maps, fit, ws, nullptr);
    carry_back(pass, lists);
    return pass;
}

// The pass's pairs, each the better of its fit as traced and its fit
// traced backwards, and the best pair chosen again over them.
void keep_the_better_direction(const polylist_type& candidates, const polylist_type& maps, fit_kind kind,
                               const pair_fit& fit, workspace& ws, pass_scores& pass,
                               bool (&reversed)[MAX_POLYGONS][MAX_POLYGONS]) {
    const polylist_ptr backwards = new_polylist();
    copy_polygons(candidates, *backwards);
    for (int i = 0; i < backwards->num_poly; ++i) {
        poly_type& polygon = backwards->list[i];
        std::reverse(polygon.points, polygon.points + polygon.num_points);
    }
    // Just the pairs of this run are taken over. Its means and its best pair are dropped, so
    // `pass` keeps the means of the candidates as traced.
    const auto other = std::make_unique<pass_scores>(run_pass(*backwards, maps, kind, fit, ws));
    // The earlier best may be beaten by a pair replaced below, so the choice restarts from the
    // fit's own "no pair" state.
    pass.best_cand = -1;
    pass.best_map = -1;
    pass.best_score = fit.no_pair_score();
    for (int i = 0; i < pass.cand_count; ++i) {
        for (int j = 0; j < pass.map_count; ++j) {
            // The whole pair is replaced, so transform and score come from the same fit: 0.30
            // backwards against 0.42 as traced takes over and sets the flag.
            if (other->pairs[i][j].score < pass.pairs[i][j].score) {
                pass.pairs[i][j] = other->pairs[i][j];
                reversed[i][j] = true;
            }
            // Judged after the direction is settled, so best_score is the score of the pair as
            // kept.
            if (fit.improves(pass.pairs[i][j].score, pass.best_cand, pass.best_score)) {
                pass.best_cand = i;
                pass.best_map = j;
                pass.best_score = pass.pairs[i][j].score;
            }
        }
    }
}

// Takes the maps first, while run_pass takes the candidates first. One workspace serves the runs,
// two or four of them, one after another.
void score_with(const polylist_type& maps, const polylist_type& candidates, fit_kind kind,
                const pair_fit& fit, orientation_choice orientation, file_scores& out) {
    const auto ws = std::make_unique<workspace>();
    // Has to come first: `out` may hold earlier flags, and keep_the_better_direction sets flags
    // but does not clear them.
    std::fill(&out.reversed[0][0][0], &out.reversed[0][0][0] + 2 * MAX_POLYGONS * MAX_POLYGONS, false);
    out.passes[0] = run_pass(candidates, maps, kind, fit, *ws);
    out.passes[1] = run_pass(maps, candidates, kind, fit, *ws);
    if (orientation == orientation_choice::same) return;
    keep_the_better_direction(candidates, maps, kind, fit, *ws, out.passes[0], out.reversed[0]);
    keep_the_better_direction(maps, candidates, kind, fit, *ws, out.passes[1], out.reversed[1]);
}

}  // namespace

// `harmonics` has no effect with the classic fit.
void score_lists(const polylist_type& maps, const polylist_type& candidates, fit_kind fit,
                 int harmonics, file_scores& out, orientation_choice orientation) {
    if (fit == fit_kind::classic)
        score_with(maps, candidates, fit, classic_pair_fit(), orientation, out);
    else
        score_with(maps, candidates, fit, robust_pair_fit(harmonics), orientation, out);
}

// Leaves the orientation at its default, so candidates are fitted as traced.
void score_files(const std::string& map_file, const std::string& candidate_file, fit_kind fit,
                 int harmonics, file_scores& out) {
    const polylist_ptr maps = read_polygon_file(map_file, "map file");
    // Null when both names are "-": standard input can be read just once, so the map list then
    // serves as the candidates too.
    const polylist_ptr candidates =
        map_file == "-" && candidate_file == "-" ? nullptr : read_polygon_file(candidate_file, "candidate file");
    score_lists(*maps, candidates ? *candidates : *maps, fit, harmonics, out);
}

}  // namespace fdmatch
