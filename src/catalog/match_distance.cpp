#include "catalog/match_distance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "common/ring_area.h"

namespace fdmatch {
using cplx = std::complex<double>;

double squared_distance_to_ring(std::complex<double> p, const std::vector<std::complex<double>>& ring) {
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

double match_rms_distance(const shape_descriptor& map, const shape_descriptor& candidate,
                          const similarity_transform& transform, bool mirrored) {
    if (map.samples.empty() || candidate.outline.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // In map coordinates: both outlines carried back from their normalised
    // frames, the candidate then through the match's transform.
    const cplx linear = std::polar(transform.scale, transform.rotation);
    const cplx shift(transform.shift_x, transform.shift_y);
    // The squares are taken with every point scaled by the power of two
    // that brings the map's size to [0.5, 1): exact, so the distance is the
    // one the coordinates give, and no square overflows or underflows
    // however large or small the outlines are.
    int exponent = 0;
    std::frexp(map.size, &exponent);
    const auto scaled = [exponent](cplx z) {
        return cplx(std::ldexp(z.real(), -exponent), std::ldexp(z.imag(), -exponent));
    };
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    std::vector<cplx> moved;
    moved.reserve(candidate.outline.size());
    for (const cplx& z : candidate.outline) {
        const cplx original = candidate_centre + candidate.size * z;
        moved.push_back(scaled(linear * (mirrored ? std::conj(original) : original) + shift));
    }
    const cplx map_centre(map.centroid.x, map.centroid.y);
    double squares = 0;
    for (const cplx& s : map.samples)
        squares += squared_distance_to_ring(scaled(map_centre + map.size * s), moved);
    return std::ldexp(std::sqrt(squares / static_cast<double>(map.samples.size())), exponent);
}

point2 candidate_area_centroid(const shape_descriptor& candidate) {
    if (candidate.outline.empty())
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // In the normalised frame, where the sums neither overflow nor lose the
    // shape to the size of its coordinates; then back.
    std::vector<point2> ring;
    ring.reserve(candidate.outline.size());
    for (const cplx& z : candidate.outline) ring.push_back({z.real(), z.imag()});
    const point2 centre = area_centroid(ring);
    return {candidate.centroid.x + candidate.size * centre.x, candidate.centroid.y + candidate.size * centre.y};
}

point2 transformed_point(point2 p, const similarity_transform& transform, bool mirrored) {
    const double c = transform.scale * std::cos(transform.rotation);
    const double s = transform.scale * std::sin(transform.rotation);
    const double y = mirrored ? -p.y : p.y;
    return {c * p.x - s * y + transform.shift_x, s * p.x + c * y + transform.shift_y};
}

void set_centroid_move(match_row& row, point2 from, point2 landed) {
    row.centroid_dx = landed.x - from.x;
    row.centroid_dy = landed.y - from.y;
    row.centroid_distance = std::hypot(row.centroid_dx, row.centroid_dy);
}

}  // namespace fdmatch
