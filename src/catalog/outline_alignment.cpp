#include "catalog/outline_alignment.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/ring_closest_points.h"

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

// The point-to-point share of the sliding fit.
constexpr double POINT_WEIGHT = 0.05;

struct pair_match {
    cplx source;  // in the candidate's frame
    cplx target;  // in the map's frame
    double distance;
    cplx tangent;  // of the segment the closest point lies on, in the map's frame
};

// One direction's closest points, and the share of them kept for the fit.
struct direction {
    std::vector<closest_point> found;
    // (distance, point) for each point, put in the order std::nth_element
    // leaves the matches in when it sorts them by distance: its moves
    // depend only on the comparisons, so sorting these moves the points
    // alike, and less is moved.
    std::vector<std::pair<double, std::size_t>> order;
    std::vector<pair_match> kept;

    // The mean of the smallest (1 - ALIGNMENT_TRIM) share of the
    // distances; `order` begins with those points.
    double trimmed_mean() {
        const std::size_t count = found.size();
        order.resize(count);
        for (std::size_t j = 0; j < count; ++j) order[j] = {found[j].distance, j};
        std::size_t share = std::max<std::size_t>(1, static_cast<std::size_t>(
                                                         std::ceil((1.0 - ALIGNMENT_TRIM) * count)));
        share = std::min(share, count);
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(share - 1), order.end(),
                         [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                             return a.first < b.first;
                         });
        order.resize(share);
        double sum = 0;
        for (std::size_t j = 0; j < share; ++j) sum += order[j].first;
        return sum / static_cast<double>(share);
    }
};

struct evaluation {
    double distance;
    double rms;
};

// Closest points both ways under map ~ ratio * candidate + shift; fills the
// kept pairs for the next fit.
evaluation evaluate(const std::vector<cplx>& candidate, const std::vector<cplx>& map,
                    const ring_segments& map_segments, ring_segments& moved_segments,
                    cplx ratio, cplx shift, std::vector<cplx>& moved,
                    direction& forward, direction& backward) {
    const std::size_t n = candidate.size();
    for (std::size_t j = 0; j < n; ++j) moved[j] = ratio * candidate[j] + shift;
    moved_segments.assign(moved);
    // A later round's searches start from where the round before found
    // each point's closest.
    const bool guesses = forward.found.size() == n && backward.found.size() == map.size();
    forward.found.resize(n);
    closest_points(map_segments, moved.data(), n, guesses, forward.found.data());
    backward.found.resize(map.size());
    closest_points(moved_segments, map.data(), map.size(), guesses, backward.found.data());
    double squares = 0;
    for (const closest_point& c : forward.found) squares += c.distance * c.distance;
    for (const closest_point& c : backward.found) squares += c.distance * c.distance;
    const double there = forward.trimmed_mean();
    const double back = backward.trimmed_mean();
    forward.kept.resize(forward.order.size());
    for (std::size_t k = 0; k < forward.order.size(); ++k) {
        const std::size_t j = forward.order[k].second;
        const closest_point& c = forward.found[j];
        const cplx a = map[c.segment];
        const cplx b = map[c.segment + 1 == map.size() ? 0 : c.segment + 1];
        pair_match& m = forward.kept[k];
        m.source = candidate[j];
        m.target = a + c.along * (b - a);
        m.distance = c.distance;
        m.tangent = b - a;
    }
    backward.kept.resize(backward.order.size());
    for (std::size_t k = 0; k < backward.order.size(); ++k) {
        const std::size_t j = backward.order[k].second;
        const closest_point& c = backward.found[j];
        const cplx a = candidate[c.segment];
        const cplx b = candidate[c.segment + 1 == n ? 0 : c.segment + 1];
        pair_match& m = backward.kept[k];
        m.source = a + c.along * (b - a);
        m.target = map[j];
        m.distance = c.distance;
        m.tangent = moved[c.segment + 1 == n ? 0 : c.segment + 1] - moved[c.segment];
    }
    const double rms = std::sqrt(squares / static_cast<double>(n + map.size()));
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
        cross += std::conj(s) * (m.target - target_mean);
        spread += std::norm(s);
    };
    for (std::size_t j = 0; j < forward_kept; ++j) add(forward[j]);
    for (std::size_t j = 0; j < backward_kept; ++j) add(backward[j]);
    if (!(spread > 0)) return false;
    const cplx next = cross / spread;
    if (!(std::abs(next) > 0) || !std::isfinite(next.real()) || !std::isfinite(next.imag()))
        return false;
    ratio = next;
    shift = target_mean - next * source_mean;
    return true;
}

// The similarity that carries the sources onto the lines through their
// targets along their tangents, in least squares, with a little of the
// point-to-point fit to hold it where a stretch of outline is straight:
// a fit that slides along the outline, so a candidate far from place gets
// there in a few rounds rather than creeping. The unknowns are ratio =
// p + iq and shift = x + iy; each pair adds (g . u - h)^2 with u = (p, q,
// x, y), solved by elimination on the normal equations.
bool fit_along_normals(const std::vector<pair_match>& forward, std::size_t forward_kept,
                       const std::vector<pair_match>& backward, std::size_t backward_kept,
                       cplx& ratio, cplx& shift) {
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

std::vector<cplx> widened(const std::vector<std::complex<float>>& ring, bool mirrored,
                          std::size_t stride) {
    std::vector<cplx> out;
    out.reserve(ring.size() / stride + 1);
    for (std::size_t j = 0; j < ring.size(); j += stride)
        out.emplace_back(ring[j].real(), mirrored ? -ring[j].imag() : ring[j].imag());
    return out;
}

// The rings of one alignment, widened, with their scratch.
struct alignment_state {
    alignment_state(const std::vector<std::complex<float>>& candidate_ring,
                    const std::vector<std::complex<float>>& map_ring, bool mirrored, std::size_t stride)
        : candidate(widened(candidate_ring, mirrored, stride)), map(widened(map_ring, false, stride)),
          moved(candidate.size()) {
        map_segments.assign(map);
    }
    evaluation evaluate_at(cplx ratio, cplx shift) {
        return evaluate(candidate, map, map_segments, moved_segments, ratio, shift, moved, forward, backward);
    }
    bool fit(cplx& ratio, cplx& shift) const {
        return fit_similarity(forward.kept, forward.kept.size(), backward.kept, backward.kept.size(), ratio, shift);
    }
    bool fit_sliding(cplx& ratio, cplx& shift) const {
        return fit_along_normals(forward.kept, forward.kept.size(), backward.kept, backward.kept.size(), ratio,
                                 shift);
    }
    std::vector<cplx> candidate, map, moved;
    direction forward, backward;
    ring_segments map_segments, moved_segments;
};

}  // namespace

ring_alignment align_rings(const std::vector<std::complex<float>>& candidate_ring,
                           const std::vector<std::complex<float>>& map_ring, cplx ratio,
                           bool mirrored, int rounds, std::size_t stride) {
    alignment_state state(candidate_ring, map_ring, mirrored, stride);
    cplx shift(0, 0);
    evaluation at = state.evaluate_at(ratio, shift);
    ring_alignment best{ratio, shift, at.distance, at.rms};
    for (int round = 0; round < rounds; ++round) {
        const cplx measured_ratio = ratio, measured_shift = shift;
        if (!state.fit(ratio, shift)) break;
        // A fit that lands where it started measures, and then fits, the
        // same again: every round left would repeat this one.
        if (ratio == measured_ratio && shift == measured_shift) break;
        at = state.evaluate_at(ratio, shift);
        if (at.distance < best.distance - ALIGNMENT_GAIN) best = {ratio, shift, at.distance, at.rms};
    }
    return best;
}

ring_alignment refine_alignment(const std::vector<std::complex<float>>& candidate_ring,
                                const std::vector<std::complex<float>>& map_ring,
                                cplx ratio, cplx shift, bool mirrored, int rounds, std::size_t stride) {
    alignment_state state(candidate_ring, map_ring, mirrored, stride);
    evaluation at = state.evaluate_at(ratio, shift);
    ring_alignment best{ratio, shift, at.distance, at.rms};
    double last = at.distance;
    for (int round = 0; round < rounds; ++round) {
        const cplx measured_ratio = ratio, measured_shift = shift;
        if (!state.fit_sliding(ratio, shift)) break;
        if (ratio == measured_ratio && shift == measured_shift) break;
        at = state.evaluate_at(ratio, shift);
        if (at.distance < best.distance - ALIGNMENT_GAIN) best = {ratio, shift, at.distance, at.rms};
        if (!(at.distance < (1 - REFINE_GAIN) * last)) break;
        last = at.distance;
    }
    return best;
}

}  // namespace fdmatch
