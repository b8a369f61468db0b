// The closest point on a closed polyline to each of a run of points: the
// search the ring alignment spends its time in, laid out so that a block
// of segments is measured in vector lanes and a whole run of blocks is
// ruled out at once.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "estimate/pair_lane_products.h"

namespace fdmatch {

// Runs of RING_BLOCK consecutive segments, each in a bounding circle, so
// that a closest-point search skips every run that cannot beat the best so
// far.
constexpr std::size_t RING_BLOCK = 8;

struct closest_point {
    double distance;
    std::size_t segment;  // the closest point lies on segment..segment+1
    double along;         // at this fraction of it
};

// A closed ring (last point not repeated), its segments and their blocks,
// each quantity in an array of its own. The segment arrays run to a whole
// number of blocks, the block arrays to a multiple of four; the slots past
// the ring hold what no search can pick.
class ring_segments {
public:
    void assign(const std::vector<std::complex<double>>& ring);

    std::size_t size() const { return points_; }
    std::size_t blocks() const { return blocks_; }

    // Per segment j (from point j to point j + 1, the last back to 0): its
    // start, its vector and the vector's squared length, as
    // std::complex<double> gives them.
    std::vector<double> start_x, start_y, edge_x, edge_y, edge_square;
    // Per block: its circle's centre, and its radius widened by a margin
    // that covers the rounding of every distance measured to its segments.
    std::vector<double> centre_x, centre_y, radius;

private:
    std::size_t points_ = 0;
    std::size_t blocks_ = 0;
};

// For each of `points` in turn, the closest point on `ring` (at least one
// segment), into `out`. Among segments at the same least distance, the one
// found first wins, searching each time the block that held the previous
// point's closest first (block 0 for the first point) and then every other
// block in order: consecutive points of a ring have their closest points
// near each other, and the search order is part of the result. With
// `guesses`, `out` holds on entry what a search of nearly the same points
// on nearly the same ring found (the previous round's), which makes the
// searches faster and changes no result. `width` chooses the lanes (all
// give the same bits; the widest this processor runs unless told).
void closest_points(const ring_segments& ring, const std::complex<double>* points, std::size_t count,
                    bool guesses, closest_point* out, lane_width width = widest_lanes());

}  // namespace fdmatch
