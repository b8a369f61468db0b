/*
 * Implements the two ways of scoring a pair and their rules for the best one. The classic fit
 * works straight from the polygons and can take several maps at once. The robust fit works from
 * descriptors that prepare leaves in the workspace, so prepare has to run on a workspace before
 * fit uses it. In both, lower scores are better and the earlier of two equal pairs stays.
 */
#include "matching/pair_fit.h"

#include <cmath>
#include <memory>

#include "estimate/robust_fit.h"
#include "matching/pair_matching.h"

namespace fdmatch {

// Nothing to set up: match_pair is handed the polygons themselves.
void classic_pair_fit::prepare(const polylist_type&, const polylist_type&, workspace&) const {}

pair_score classic_pair_fit::fit(const polylist_type& candidates, int cand,
                                 const polylist_type& maps, int map, workspace& ws,
                                 trace_writer* trace) const {
    return match_pair(candidates.list[cand], cand, maps.list[map], map, ws, trace);
}

// The fallback for fits without a faster way: the lanes run one after another through the virtual
// fit, sharing one workspace, so fit may leave nothing there that a later lane relies on.
void pair_fit::fit_side_by_side(const polylist_type& candidates, int cand,
                                const polylist_type& maps, int first_map, int lanes,
                                workspace& ws, trace_writer* const* traces,
                                pair_score* out) const {
    for (int lane = 0; lane < lanes; ++lane)
        out[lane] = fit(candidates, cand, maps, first_map + lane, ws, traces[lane]);
}

void classic_pair_fit::fit_side_by_side(const polylist_type& candidates, int cand,
                                        const polylist_type& maps, int first_map, int lanes,
                                        workspace& ws, trace_writer* const* traces,
                                        pair_score* out) const {
    // Holds PAIR_LANES pointers, so a larger lanes would write past its end.
    const poly_type* lane_maps[PAIR_LANES];
    for (int lane = 0; lane < lanes; ++lane) lane_maps[lane] = &maps.list[first_map + lane];
    match_pairs_side_by_side(candidates.list[cand], cand, lane_maps, first_map, lanes, ws, traces,
                             out);
}

// best_score starts at 1e41, so the first pair needs no case of its own. A NaN compares false and
// is never chosen, and a tie keeps the earlier pair.
bool classic_pair_fit::improves(double score, int, double best_score) const {
    return score < best_score;
}

void robust_pair_fit::prepare(const polylist_type& candidates, const polylist_type& maps,
                              workspace& ws) const {
    // Descriptors are stored under their polygon's index in its list, which is how fit finds them
    // again.
    ws.candidate_descriptors.resize(MAX_POLYGONS);
    ws.map_descriptors.resize(MAX_POLYGONS);
    // The phase workspace is kept from pass to pass and rebuilt only when it is missing or was
    // made for another number of harmonics.
    if (!ws.phase || ws.phase->harmonics() != harmonics_)
        ws.phase = std::make_unique<phase_fit_workspace>(harmonics_);
    for (int i = 0; i < candidates.num_poly; ++i)
        describe_harmonics(candidates.list[i].harmonic, harmonics_, ws.candidate_descriptors[i]);
    for (int j = 0; j < maps.num_poly; ++j)
        describe_harmonics(maps.list[j].harmonic, harmonics_, ws.map_descriptors[j]);
}

// The lists are ignored and only the indices count, so ws must have been prepared with these same
// lists; otherwise the descriptors of other polygons would be fitted.
pair_score robust_pair_fit::fit(const polylist_type&, int cand, const polylist_type&, int map,
                                workspace& ws, trace_writer*) const {
    const robust_fit_result r = robust_fit(ws.candidate_descriptors[cand], ws.map_descriptors[map], *ws.phase);
    return pair_score{r.scale, r.rotation, r.phase_shift, r.score};
}

bool robust_pair_fit::improves(double score, int best_cand, double best_score) const {
    return best_cand < 0 ? !std::isnan(score) : score < best_score;
}

}  // namespace fdmatch
