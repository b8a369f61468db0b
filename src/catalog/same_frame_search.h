// Same-frame matching: map and candidates in one coordinate system, each
// candidate compared only with the map outlines near it (found through an
// R-tree of their bounding boxes) under a fit near the identity.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch {

// The bounding boxes of a catalogue's usable map outlines (of their
// samples), measured on `threads` threads (0: every core) and packed into
// an R-tree once; immutable, so one index serves every thread.
class map_box_index {
public:
    explicit map_box_index(const map_catalogue& maps, unsigned threads = 0);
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

// One thread's scratch for same_frame_shortlist, kept from candidate to
// candidate so that a search allocates nothing once it has grown.
struct same_frame_workspace {
    std::vector<std::size_t> reach;                     // map outlines whose boxes are in reach
    std::vector<std::pair<double, std::size_t>> order;  // (least score, map outline)
    std::vector<std::complex<double>> given;            // the candidate, for the reach test
    std::vector<std::complex<double>> map_points;       // a map outline, for the reach test
    std::vector<std::complex<float>> map_ring;
};

// The candidate's shortlist in same-frame mode (match_options::same_frame
// says how each entry is fitted and scored): sorted by (score, map); empty
// for an unusable candidate or one with no map outline in reach.
shortlist same_frame_shortlist(const map_catalogue& maps, const map_box_index& index,
                               const shape_descriptor& candidate, const match_options& options,
                               same_frame_workspace& workspace);

// The map outlines in the candidate's reach, in index order: those whose
// outline (samples) comes within the search radius of the candidate's
// outline, or overlaps it. What same_frame_shortlist compares the
// candidate with, or would, but for those it can tell score too high.
std::vector<std::size_t> outlines_in_reach(const map_catalogue& maps, const map_box_index& index,
                                           const shape_descriptor& candidate, const match_options& options,
                                           same_frame_workspace& workspace);

// Whether a fit of this scale and rotation lies within the options' bounds.
bool within_bounds(double scale, double rotation, const match_options& options);

// The row's iou and hausdorff_distance, of the candidate as given against
// map outline `map` (its samples); left NaN when either ring is no
// polygon the geometry library can intersect.
void set_overlap(match_row& row, const shape_descriptor& candidate, const map_catalogue& maps, std::size_t map);

}  // namespace fdmatch
