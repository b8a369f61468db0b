// Same-frame matching: map and candidates in one coordinate system, each
// candidate compared only with the map outlines near it (found through an
// R-tree of their bounding boxes) under a fit near the identity.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch {

// The bounding boxes of a catalogue's usable map outlines (of their
// samples), packed into an R-tree once; immutable, so one index serves
// every thread.
class map_box_index {
public:
    explicit map_box_index(const map_catalogue& maps);
    ~map_box_index();
    map_box_index(const map_box_index&) = delete;
    map_box_index& operator=(const map_box_index&) = delete;

    // The map outlines whose boxes come within `radius` of the box
    // [min_x, max_x] x [min_y, max_y] on each axis, in index order.
    void reach(double min_x, double min_y, double max_x, double max_y, double radius,
               std::vector<std::size_t>& out) const;

private:
    struct tree;
    std::unique_ptr<tree> tree_;
};

// Every map outline in reach is first measured coarsely (the identity fit,
// every SAME_FRAME_COARSE_STRIDE-th sample, no rounds, scored as below);
// the best min(SAME_FRAME_REFINED, max(options.shortlist, 2)) of those are
// aligned in full and kept.
constexpr std::size_t SAME_FRAME_COARSE_STRIDE = 2;
constexpr std::size_t SAME_FRAME_REFINED = 3;

// The candidate's shortlist in same-frame mode (match_options::same_frame
// says how each entry is fitted and scored): sorted by (score, map); empty
// for an unusable candidate or one with no map outline in reach.
shortlist same_frame_shortlist(const map_catalogue& maps, const map_box_index& index,
                               const shape_descriptor& candidate, const match_options& options,
                               std::vector<std::size_t>& reach_scratch,
                               std::vector<std::complex<float>>& ring_scratch);

// Whether a fit of this scale and rotation lies within the options' bounds.
bool within_bounds(double scale, double rotation, const match_options& options);

// The row's iou and hausdorff_distance, of the candidate as given against
// map outline `map` (its samples); left NaN when either ring is no
// polygon the geometry library can intersect.
void set_overlap(match_row& row, const shape_descriptor& candidate, const shape_descriptor& map);

}  // namespace fdmatch
