// The ring alignment as first written, kept as the reference the faster
// one is held to bit for bit: every block's bound tested with its own
// square root, every segment's vector taken per query, every round run;
// and its refinement, every round measured afresh.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "catalog/outline_alignment.h"

namespace literal_alignment {

using fdmatch::ring_alignment;
using fdmatch::ALIGNMENT_TRIM;
using fdmatch::ALIGNMENT_GAIN;
using fdmatch::ALIGNMENT_ROUNDS;

namespace {

using cplx = std::complex<double>;

// Segment j of a ring runs from point j to point j + 1, and the last one back to point 0, so a
// ring of n points has n segments and a valid index stays below n.
struct closest {
    double distance;
    std::size_t segment;  // the closest point lies on segment..segment+1
    double along;         // at this fraction of it
};

// Runs of BLOCK consecutive segments, each in a bounding circle, so that a
// closest-point search skips every run that cannot beat the best so far.
constexpr std::size_t BLOCK = 8;

// Entry b covers the segments from b * BLOCK on. The circles hold only for the points they were
// built from, so they are rebuilt whenever a ring moves.
struct ring_blocks {
    std::vector<cplx> centres;
    std::vector<double> radii;
};

void bound_blocks(const std::vector<cplx>& ring, ring_blocks& blocks) {
    const std::size_t n = ring.size();
    // Rounded up so that a short last run gets its own block: 20 points give (20 + 7) / 8 = 3
    // blocks, the last with segments 16 to 19.
    const std::size_t count = (n + BLOCK - 1) / BLOCK;
    blocks.centres.resize(count);
    blocks.radii.resize(count);
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t first = b * BLOCK;
        const std::size_t last = std::min(first + BLOCK, n);  // segments first..last-1
        cplx centre(0, 0);
        // The bound j <= last takes in the end point of the block's last segment. A circle holds a
        // whole segment once it holds both ends, and j == n wraps to point 0, where the closing
        // segment ends.
        for (std::size_t j = first; j <= last; ++j) centre += ring[j == n ? 0 : j];
        centre /= static_cast<double>(last - first + 1);
        double radius = 0;
        for (std::size_t j = first; j <= last; ++j) radius = std::max(radius, std::norm(ring[j == n ? 0 : j] - centre));
        blocks.centres[b] = centre;
        // Until here the radius is a square. The slight widening keeps rounding from leaving a
        // point outside its circle, which could make the search skip the block with the closest
        // segment.
        blocks.radii[b] = std::sqrt(radius) * (1 + 1e-12);
    }
}

// best_square comes in from the blocks already scanned and only falls. The strict comparison
// leaves a tie with the segment scanned first, so the scanning order decides between equally near
// segments. The distance itself is left to the caller.
void scan_block(cplx p, const std::vector<cplx>& ring, std::size_t block, double& best_square,
                closest& best) {
    const std::size_t n = ring.size();
    const std::size_t last = std::min((block + 1) * BLOCK, n);
    for (std::size_t j = block * BLOCK; j < last; ++j) {
        const cplx a = ring[j];
        const cplx d = ring[j + 1 == n ? 0 : j + 1] - a;
        const cplx w = p - a;
        const double dd = std::norm(d);
        // The projection of p onto the segment as a fraction of its length, clamped next to the
        // ends. For a = 0, d = (4, 0) and p = (1, 2) it is 4 / 16 = 0.25, and the square is 4. A
        // segment of no length counts as its start point.
        double u = dd > 0 ? (w.real() * d.real() + w.imag() * d.imag()) / dd : 0;
        u = std::clamp(u, 0.0, 1.0);
        const double square = std::norm(w - u * d);
        if (square < best_square) {
            best_square = square;
            best.segment = j;
            best.along = u;
        }
    }
}

// The closest point to p on the closed polyline `ring`; `hint` is a block
// likely to hold it (the previous query's), searched first.
closest closest_on_ring(cplx p, const std::vector<cplx>& ring, const ring_blocks& blocks,
                        std::size_t& hint) {
    closest best{0, 0, 0};
    double best_square = std::numeric_limits<double>::infinity();
    const std::size_t count = blocks.centres.size();
    scan_block(p, ring, hint, best_square, best);
    for (std::size_t b = 0; b < count; ++b) {
        if (b == hint) continue;
        // No point of the block is nearer to p than this. With p 10 from the centre and a radius
        // of 3, reach is 7, and the block is skipped once best_square is below 49. Inside the
        // circle reach is not positive and its square would mean nothing, hence the sign test.
        const double reach = std::sqrt(std::norm(p - blocks.centres[b])) - blocks.radii[b];
        if (reach > 0 && reach * reach > best_square) continue;
        scan_block(p, ring, b, best_square, best);
    }
    // Consecutive queries are neighbours on their ring, so the next one tends to end in the same
    // block and starts with a tight best_square.
    hint = best.segment / BLOCK;
    best.distance = std::sqrt(best_square);
    return best;
}

// The source is kept as it was before ratio and shift, so each fit yields the whole transform
// afresh and not a correction to the last one.
struct pair_match {
    cplx source;  // in the candidate's frame
    cplx target;  // in the map's frame
    double distance;
    cplx tangent;  // of the segment the closest point lies on, in the map's frame
};

// The mean of the smallest (1 - ALIGNMENT_TRIM) share of the distances; the
// matches themselves are reordered so that those come first.
double trimmed_mean(std::vector<pair_match>& matches, std::size_t& kept) {
    // Rounded up, and held between one and the number of matches: were the trim 0.25, ten matches
    // would keep ceil(7.5) = 8.
    kept = std::max<std::size_t>(1, static_cast<std::size_t>(
                                        std::ceil((1.0 - ALIGNMENT_TRIM) * matches.size())));
    kept = std::min(kept, matches.size());
    // Only the split is defined, not the order within the kept part. The sum below and the fits
    // add in whatever order this leaves, so their last bits depend on it.
    std::nth_element(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept - 1),
                     matches.end(), [](const pair_match& a, const pair_match& b) {
                         return a.distance < b.distance;
                     });
    double sum = 0;
    for (std::size_t j = 0; j < kept; ++j) sum += matches[j].distance;
    return sum / static_cast<double>(kept);
}

struct evaluation {
    double distance;
    double rms;
};

// Closest points both ways under map ~ ratio * candidate + shift; fills the
// kept pairs for the next fit.
evaluation evaluate(const std::vector<cplx>& candidate, const std::vector<cplx>& map,
                    const ring_blocks& map_blocks, ring_blocks& moved_blocks,
                    cplx ratio, cplx shift, std::vector<cplx>& moved,
                    std::vector<pair_match>& forward, std::vector<pair_match>& backward,
                    std::size_t& forward_kept, std::size_t& backward_kept) {
    const std::size_t n = candidate.size();
    // Written by index, so moved must already have the candidate's size.
    for (std::size_t j = 0; j < n; ++j) moved[j] = ratio * candidate[j] + shift;
    bound_blocks(moved, moved_blocks);
    // Sums every pair of both directions, so the rms is untrimmed, unlike the distance.
    double squares = 0;
    forward.clear();
    std::size_t hint = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const closest c = closest_on_ring(moved[j], map, map_blocks, hint);
        const cplx a = map[c.segment];
        const cplx b = map[c.segment + 1 == map.size() ? 0 : c.segment + 1];
        forward.push_back({candidate[j], a + c.along * (b - a), c.distance, b - a});
        squares += c.distance * c.distance;
    }
    backward.clear();
    hint = 0;
    for (const cplx& q : map) {
        const closest c = closest_on_ring(q, moved, moved_blocks, hint);
        const cplx a = candidate[c.segment];
        const cplx b = candidate[c.segment + 1 == n ? 0 : c.segment + 1];
        // The closest point was found on the moved ring, but a similarity keeps fractions along a
        // segment, so the same fraction of the unmoved segment is its source. The tangent comes
        // from the moved ring because it has to be in the map's frame.
        backward.push_back({a + c.along * (b - a), q, c.distance,
                            moved[c.segment + 1 == n ? 0 : c.segment + 1] - moved[c.segment]});
        squares += c.distance * c.distance;
    }
    const double there = trimmed_mean(forward, forward_kept);
    const double back = trimmed_mean(backward, backward_kept);
    const double rms = std::sqrt(squares / static_cast<double>(forward.size() + backward.size()));
    // Each direction is averaged by itself first, so the ring with more points does not outweigh
    // the other.
    return {(there + back) / 2, rms};
}

// The similarity (no reflection) that carries the sources onto the targets
// in least squares: complex linear regression.
bool fit_similarity(const std::vector<pair_match>& forward, std::size_t forward_kept,
                    const std::vector<pair_match>& backward, std::size_t backward_kept,
                    cplx& ratio, cplx& shift) {
    cplx source_mean(0, 0), target_mean(0, 0);
    const double count = static_cast<double>(forward_kept + backward_kept);
    for (std::size_t j = 0; j < forward_kept; ++j) {
        source_mean += forward[j].source;
        target_mean += forward[j].target;
    }
    for (std::size_t j = 0; j < backward_kept; ++j) {
        source_mean += backward[j].source;
        target_mean += backward[j].target;
    }
    source_mean /= count;
    target_mean /= count;
    cplx cross(0, 0);
    double spread = 0;
    const auto add = [&](const pair_match& m) {
        const cplx s = m.source - source_mean;
        // Where target = r * source about the means, each term is r * |s|^2, so cross / spread
        // gives r. Sources 1 and -1 with targets i and -i give 2i / 2 = i, a quarter turn.
        cross += std::conj(s) * (m.target - target_mean);
        spread += std::norm(s);
    };
    for (std::size_t j = 0; j < forward_kept; ++j) add(forward[j]);
    for (std::size_t j = 0; j < backward_kept; ++j) add(backward[j]);
    // The spread is zero when all sources coincide, which leaves the ratio undetermined. The
    // negated test also catches NaN. On every false return ratio and shift keep their old values.
    if (!(spread > 0)) return false;
    const cplx next = cross / spread;
    if (!(std::abs(next) > 0) || !std::isfinite(next.real()) || !std::isfinite(next.imag()))
        return false;
    ratio = next;
    shift = target_mean - next * source_mean;
    return true;
}

// Least squares of the distances to the targets' tangent lines, with
// POINT_WEIGHT of the point-to-point squares: the normal equations in
// (Re ratio, Im ratio, Re shift, Im shift), solved by Gauss-Jordan
// elimination with partial pivoting.
constexpr double POINT_WEIGHT = 0.05;

// An error along an edge costs only POINT_WEIGHT of its square, so the outline can slide along
// straight edges within a round. The point rows also settle the shift along the edges when all
// tangents are parallel. On false, ratio and shift are untouched.
bool fit_along_normals(const std::vector<pair_match>& forward, std::size_t forward_kept,
                       const std::vector<pair_match>& backward, std::size_t backward_kept,
                       cplx& ratio, cplx& shift) {
    // Columns 0 to 3 hold the symmetric matrix, column 4 the right-hand side.
    double normal[4][5] = {};
    const auto add_row = [&normal](const double g[4], double h, double weight) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) normal[r][c] += weight * g[r] * g[c];
            normal[r][4] += weight * g[r] * h;
        }
    };
    const auto add = [&](const pair_match& m) {
        const double length = std::abs(m.tangent);
        const double sx = m.source.real(), sy = m.source.imag();
        const double tx = m.target.real(), ty = m.target.imag();
        if (length > 0) {
            const double nx = -m.tangent.imag() / length, ny = m.tangent.real() / length;
            // The normal's product with ratio * source + shift, written out as the coefficients of
            // the four unknowns. A tangent of no length has no normal, so such a pair adds only
            // its point rows.
            const double g[4] = {nx * sx + ny * sy, ny * sx - nx * sy, nx, ny};
            add_row(g, nx * tx + ny * ty, 1.0);
        }
        const double gx[4] = {sx, -sy, 1, 0}, gy[4] = {sy, sx, 0, 1};
        add_row(gx, tx, POINT_WEIGHT);
        add_row(gy, ty, POINT_WEIGHT);
    };
    for (std::size_t j = 0; j < forward_kept; ++j) add(forward[j]);
    for (std::size_t j = 0; j < backward_kept; ++j) add(backward[j]);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(normal[r][c]) > std::abs(normal[pivot][c])) pivot = r;
        if (!(std::abs(normal[pivot][c]) > 0)) return false;
        if (pivot != c)
            for (int k = 0; k < 5; ++k) std::swap(normal[c][k], normal[pivot][k]);
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed and each unknown is one division.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = normal[r][c] / normal[c][c];
            for (int k = c; k < 5; ++k) normal[r][k] -= f * normal[c][k];
        }
    }
    double u[4];
    for (int r = 0; r < 4; ++r) u[r] = normal[r][4] / normal[r][r];
    const cplx next(u[0], u[1]), moved(u[2], u[3]);
    if (!(std::abs(next) > 0) || !std::isfinite(next.real()) || !std::isfinite(next.imag()) ||
        !std::isfinite(moved.real()) || !std::isfinite(moved.imag()))
        return false;
    ratio = next;
    shift = moved;
    return true;
}

// Mirroring negates the imaginary part before anything is fitted, so the resulting ratio and shift
// apply to the mirrored candidate. The stride must be at least 1 for the loop to advance; 10
// points at stride 4 leave points 0, 4 and 8.
std::vector<cplx> widened(const std::vector<std::complex<float>>& ring, bool mirrored,
                          std::size_t stride) {
    std::vector<cplx> out;
    out.reserve(ring.size() / stride + 1);
    for (std::size_t j = 0; j < ring.size(); j += stride)
        out.emplace_back(ring[j].real(), mirrored ? -ring[j].imag() : ring[j].imag());
    return out;
}

}  // namespace

inline ring_alignment align_rings(const std::vector<std::complex<float>>& candidate_ring,
                           const std::vector<std::complex<float>>& map_ring, cplx ratio,
                           bool mirrored, int rounds, std::size_t stride) {
    const std::vector<cplx> candidate = widened(candidate_ring, mirrored, stride);
    const std::vector<cplx> map = widened(map_ring, false, stride);
    std::vector<cplx> moved(candidate.size());
    std::vector<pair_match> forward, backward;
    forward.reserve(candidate.size());
    backward.reserve(map.size());
    std::size_t forward_kept = 0, backward_kept = 0;

    ring_blocks map_blocks, moved_blocks;
    // Built once, since the map stays put; evaluate rebuilds the moved candidate's blocks on each
    // call.
    bound_blocks(map, map_blocks);
    cplx shift(0, 0);
    evaluation at = evaluate(candidate, map, map_blocks, moved_blocks, ratio, shift, moved, forward, backward, forward_kept,
                             backward_kept);
    ring_alignment best{ratio, shift, at.distance, at.rms};
    for (int round = 0; round < rounds; ++round) {
        // Fits the pairs of the latest evaluation, even if that one was no improvement; best alone
        // remembers the best placement, the starting one included.
        if (!fit_similarity(forward, forward_kept, backward, backward_kept, ratio, shift)) break;
        at = evaluate(candidate, map, map_blocks, moved_blocks, ratio, shift, moved, forward, backward, forward_kept,
                      backward_kept);
        if (at.distance < best.distance - ALIGNMENT_GAIN) best = {ratio, shift, at.distance, at.rms};
    }
    return best;
}

// Takes a starting shift where align_rings starts from zero, fits with fit_along_normals, and may
// stop before its rounds are used up.
inline ring_alignment refine_alignment(const std::vector<std::complex<float>>& candidate_ring,
                                       const std::vector<std::complex<float>>& map_ring, cplx ratio,
                                       cplx shift, bool mirrored, int rounds, std::size_t stride = 1) {
    const std::vector<cplx> candidate = widened(candidate_ring, mirrored, stride);
    const std::vector<cplx> map = widened(map_ring, false, stride);
    std::vector<cplx> moved(candidate.size());
    std::vector<pair_match> forward, backward;
    std::size_t forward_kept = 0, backward_kept = 0;
    ring_blocks map_blocks, moved_blocks;
    bound_blocks(map, map_blocks);
    evaluation at = evaluate(candidate, map, map_blocks, moved_blocks, ratio, shift, moved, forward, backward,
                             forward_kept, backward_kept);
    ring_alignment best{ratio, shift, at.distance, at.rms};
    double last = at.distance;
    for (int round = 0; round < rounds; ++round) {
        const cplx measured_ratio = ratio, measured_shift = shift;
        if (!fit_along_normals(forward, forward_kept, backward, backward_kept, ratio, shift)) break;
        // An unchanged transform would give the same pairs and the same fit again, so no later
        // round could differ.
        if (ratio == measured_ratio && shift == measured_shift) break;
        at = evaluate(candidate, map, map_blocks, moved_blocks, ratio, shift, moved, forward, backward,
                      forward_kept, backward_kept);
        if (at.distance < best.distance - ALIGNMENT_GAIN) best = {ratio, shift, at.distance, at.rms};
        // Measured against the previous round, not the best. Were REFINE_GAIN 0.01, a last
        // distance of 10 would need one below 9.9 to go on. The best is updated first, so the
        // round that ends the loop still counts; a distance of zero or NaN ends it too.
        if (!(at.distance < (1 - fdmatch::REFINE_GAIN) * last)) break;
        last = at.distance;
    }
    return best;
}

}  // namespace literal_alignment
