#include "catalog/match_distance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

double squared_distance_to_ring(cplx p, const std::vector<cplx>& ring) {
    double best = std::numeric_limits<double>::infinity();
    const std::size_t n = ring.size();
    for (std::size_t j = 0; j < n; ++j) {
        const cplx a = ring[j];
        const cplx d = ring[j + 1 == n ? 0 : j + 1] - a;
        const cplx w = p - a;
        const double dd = std::norm(d);
        const double u =
            dd > 0 ? std::clamp((w.real() * d.real() + w.imag() * d.imag()) / dd, 0.0, 1.0) : 0.0;
        best = std::min(best, std::norm(w - u * d));
    }
    return best;
}

}  // namespace

double match_rms_distance(const shape_descriptor& map, const shape_descriptor& candidate,
                          const similarity_transform& transform, bool mirrored) {
    if (map.samples.empty() || candidate.outline.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // In map coordinates: both outlines carried back from their normalised
    // frames, the candidate then through the match's transform.
    const cplx linear = std::polar(transform.scale, transform.rotation);
    const cplx shift(transform.shift_x, transform.shift_y);
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    std::vector<cplx> moved;
    moved.reserve(candidate.outline.size());
    for (const cplx& z : candidate.outline) {
        const cplx original = candidate_centre + candidate.size * z;
        moved.push_back(linear * (mirrored ? std::conj(original) : original) + shift);
    }
    const cplx map_centre(map.centroid.x, map.centroid.y);
    double squares = 0;
    for (const cplx& s : map.samples)
        squares += squared_distance_to_ring(map_centre + map.size * s, moved);
    return std::sqrt(squares / static_cast<double>(map.samples.size()));
}

}  // namespace fdmatch
