// With z piecewise linear in arc length, z'' is a sum of impulses at the
// vertices (the turns of the unit tangent), so integrating by parts twice
// gives each coefficient as one sum over the vertices:
//     c_k = -L / (4 pi^2 k^2) * sum_j e^{-ik phi_j} (u_j - u_{j-1}),
// phi_j the vertex's arc length scaled to [0, 2 pi), u_j the unit tangent of
// the edge leaving it.
#include "catalog/shape_descriptor.h"

#include <algorithm>
#include <cmath>

#include "estimate/complex_product.h"

namespace fdmatch {
namespace {

using cplx = std::complex<double>;

constexpr double pi = 3.141592653589793;

// The ring without a closing repeat or consecutive repeats; empty when a
// coordinate is not finite.
// `point(j)` gives point j of `count`, whether the caller holds them as
// points or as x, y pairs.
template <typename point_at>
std::vector<cplx> ring_of(std::size_t count, point_at point) {
    std::vector<cplx> ring;
    ring.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const point2 p = point(j);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        const cplx z(p.x, p.y);
        if (ring.empty() || z != ring.back()) ring.push_back(z);
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    return ring;
}

std::size_t distinct_count(const std::vector<cplx>& ring) {
    std::vector<std::pair<double, double>> sorted;
    sorted.reserve(ring.size());
    for (const cplx& z : ring) sorted.emplace_back(z.real(), z.imag());
    std::sort(sorted.begin(), sorted.end());
    return static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

// RING_SAMPLES points at equal arc lengths, the first at the first vertex.
std::vector<cplx> resampled_exact(const std::vector<cplx>& ring,
                                  const std::vector<double>& starts, double length,
                                  cplx centroid, double size) {
    std::vector<cplx> out;
    out.reserve(RING_SAMPLES);
    const std::size_t n = ring.size();
    std::size_t edge = 0;
    for (int s = 0; s < RING_SAMPLES; ++s) {
        const double t = length * s / RING_SAMPLES;
        while (edge + 1 < n && starts[edge + 1] <= t) ++edge;
        const cplx a = ring[edge];
        const cplx b = ring[(edge + 1) % n];
        const double edge_length = (edge + 1 < n ? starts[edge + 1] : length) - starts[edge];
        const double along = edge_length > 0 ? (t - starts[edge]) / edge_length : 0;
        out.push_back((a + (b - a) * along - centroid) / size);
    }
    return out;
}

std::vector<std::complex<float>> narrowed(const std::vector<cplx>& samples) {
    std::vector<std::complex<float>> out;
    out.reserve(samples.size());
    for (const cplx& z : samples)
        out.emplace_back(static_cast<float>(z.real()), static_cast<float>(z.imag()));
    return out;
}

std::vector<std::complex<float>> resampled(const std::vector<cplx>& ring,
                                           const std::vector<double>& starts, double length,
                                           cplx centroid, double size) {
    return narrowed(resampled_exact(ring, starts, length, centroid, size));
}

std::vector<cplx> ring_of(const std::vector<point2>& points) {
    return ring_of(points.size(), [&](std::size_t j) { return points[j]; });
}

std::vector<cplx> ring_of(const outline_view& points) {
    return ring_of(points.point_count, [&](std::size_t j) {
        return point2{points.xy[2 * j], points.xy[2 * j + 1]};
    });
}

std::vector<point2> as_points(const std::vector<cplx>& ring) {
    std::vector<point2> out;
    out.reserve(ring.size());
    for (const cplx& z : ring) out.push_back({z.real(), z.imag()});
    return out;
}

shape_descriptor describe_ring(const std::vector<cplx>& ring, int harmonics);

}  // namespace

void resample_ring(const std::vector<std::complex<float>>& vertices,
                   std::vector<std::complex<float>>& out) {
    const std::size_t n = vertices.size();
    std::vector<cplx> ring(n);
    std::vector<double> starts(n);
    double length = 0;
    for (std::size_t j = 0; j < n; ++j) ring[j] = cplx(vertices[j].real(), vertices[j].imag());
    for (std::size_t j = 0; j < n; ++j) {
        starts[j] = length;
        length += std::abs(ring[(j + 1) % n] - ring[j]);
    }
    out = resampled(ring, starts, length, cplx(0, 0), 1.0);
}

std::vector<point2> cleaned_ring(const std::vector<point2>& points) {
    return as_points(ring_of(points));
}

std::vector<point2> cleaned_ring(const outline_view& points) { return as_points(ring_of(points)); }

const char* unusable_text(unusable_reason reason) {
    switch (reason) {
        case unusable_reason::none: return "it can be described";
        case unusable_reason::not_finite: return "a coordinate is not finite";
        case unusable_reason::too_few_points: return "it has fewer than three distinct points";
        case unusable_reason::no_finite_extent: return "its extent is zero or beyond the range of a double";
    }
    return "";
}

namespace {

// A ring that ring_of emptied for a coordinate that is not finite says so.
shape_descriptor described(std::size_t count, const std::vector<cplx>& ring, int harmonics) {
    shape_descriptor d = describe_ring(ring, harmonics);
    if (ring.empty() && count > 0) d.unusable = unusable_reason::not_finite;
    return d;
}

}  // namespace

shape_descriptor describe_outline(const std::vector<point2>& points, int harmonics) {
    return described(points.size(), ring_of(points), harmonics);
}

shape_descriptor describe_outline(const outline_view& points, int harmonics) {
    return described(points.point_count, ring_of(points), harmonics);
}

namespace {

// The power of two that brings the largest coordinate of `ring` to [0.5, 1).
int magnitude_exponent(const cplx* ring, std::size_t n) {
    double largest = 0;
    for (std::size_t j = 0; j < n; ++j)
        largest = std::max({largest, std::abs(ring[j].real()), std::abs(ring[j].imag())});
    int exponent = 0;
    std::frexp(largest, &exponent);
    return exponent;
}

// The arc length at each vertex of `ring` (n points, scaled as
// describe_ring scales them), the unit tangent of the edge leaving it, the
// length, centroid and size; false when the length or size is zero or not
// finite.
bool ring_frame(const cplx* ring, std::size_t n, double* starts, cplx* tangents, double& length,
                cplx& centroid, double& size) {
    length = 0;
    cplx moment(0, 0);
    for (std::size_t j = 0; j < n; ++j) {
        const cplx a = ring[j];
        const cplx b = ring[(j + 1) % n];
        const double l = std::abs(b - a);
        starts[j] = length;
        tangents[j] = (b - a) / l;
        moment += l * (a + b) / 2.0;
        length += l;
    }
    if (!(length > 0) || !std::isfinite(length)) return false;
    centroid = moment / length;

    // The mean square distance from the centroid, exact over each edge.
    double spread = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const cplx a = ring[j] - centroid;
        const cplx b = ring[(j + 1) % n] - centroid;
        const double l = std::abs(ring[(j + 1) % n] - ring[j]);
        spread += l * (std::norm(a) + (a * std::conj(b)).real() + std::norm(b)) / 3.0;
    }
    size = std::sqrt(spread / length);
    return size > 0 && std::isfinite(size);
}

// The 2K coefficients of the normalised ring into `out` (`sums` room for
// 2K values), from ring_frame's measures; returns their energy.
double ring_harmonics(const double* starts, const cplx* tangents, std::size_t n, double length, double size,
                      std::size_t count, cplx* sums, cplx* out) {
    cplx* positive = sums;
    cplx* negative = sums + count;
    std::fill(sums, sums + 2 * count, cplx(0, 0));
    for (std::size_t j = 0; j < n; ++j) {
        const cplx turn = tangents[j] - tangents[(j + n - 1) % n];
        const double phi = 2 * pi * starts[j] / length;
        const cplx step(std::cos(phi), -std::sin(phi));  // e^{-i phi}
        cplx power = step;
        for (std::size_t k = 0; k < count; ++k) {
            positive[k] += times(power, turn);
            negative[k] += conj_times(power, turn);
            power = times(power, step);
        }
    }
    double energy = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double kk = static_cast<double>(k + 1);
        const double factor = -length / (4 * pi * pi * kk * kk) / size;
        out[k] = positive[k] * factor;
        out[count + k] = negative[k] * factor;
        energy += std::norm(out[k]) + std::norm(out[count + k]);
    }
    return energy;
}

shape_descriptor describe_ring(const std::vector<cplx>& given, int harmonics) {
    shape_descriptor d;
    d.harmonics = harmonics;
    d.coefficients.assign(2 * static_cast<std::size_t>(std::max(harmonics, 0)), cplx(0, 0));
    d.vertices = given.size();
    d.unusable = unusable_reason::no_finite_extent;
    if (harmonics < 1) return d;
    if (distinct_count(given) < 3) {
        d.unusable = unusable_reason::too_few_points;
        return d;
    }

    // The sums below hold squares and cubes of the coordinates, which would
    // overflow past about 1e102 and underflow below 1e-107; scaled by a
    // power of two to unit size they do neither, and the scaling is exact,
    // so the normalised outline is the one the coordinates as given define,
    // bit for bit, and only the centroid and size are scaled back.
    const int exponent = magnitude_exponent(given.data(), given.size());
    std::vector<cplx> ring;
    ring.reserve(given.size());
    for (const cplx& z : given)
        ring.emplace_back(std::ldexp(z.real(), -exponent), std::ldexp(z.imag(), -exponent));

    const std::size_t n = ring.size();
    std::vector<double> starts(n);  // arc length at each vertex
    std::vector<cplx> tangents(n);  // unit tangent of the edge leaving it
    double length = 0, size = 0;
    cplx centroid(0, 0);
    if (!ring_frame(ring.data(), n, starts.data(), tangents.data(), length, centroid, size)) return d;

    const std::size_t count = static_cast<std::size_t>(harmonics);
    std::vector<cplx> sums(2 * count);
    const double energy = ring_harmonics(starts.data(), tangents.data(), n, length, size, count, sums.data(),
                                         d.coefficients.data());
    d.usable = energy > 0 && std::isfinite(energy);
    if (!d.usable) {
        d.coefficients.assign(2 * count, cplx(0, 0));
        return d;
    }
    d.unusable = unusable_reason::none;
    d.energy = energy;
    d.centroid = {std::ldexp(centroid.real(), exponent), std::ldexp(centroid.imag(), exponent)};
    d.size = std::ldexp(size, exponent);
    d.samples = resampled_exact(ring, starts, length, centroid, size);
    d.ring = narrowed(d.samples);
    d.outline.reserve(n);
    for (const cplx& z : ring) d.outline.push_back((z - centroid) / size);
    return d;
}

}  // namespace

void ring_coefficients(const std::complex<double>* ring, std::size_t n, int harmonics,
                       std::vector<std::complex<double>>& out) {
    // One block: the coefficients, then the scaled ring, its tangents, the
    // sums and the arc lengths (a complex value's storage is two doubles).
    const std::size_t count = static_cast<std::size_t>(harmonics);
    out.resize(2 * count + 2 * n + 2 * count + (n + 1) / 2);
    cplx* scaled = out.data() + 2 * count;
    cplx* tangents = scaled + n;
    cplx* sums = tangents + n;
    double* starts = reinterpret_cast<double*>(sums + 2 * count);
    const int exponent = magnitude_exponent(ring, n);
    for (std::size_t j = 0; j < n; ++j)
        scaled[j] = cplx(std::ldexp(ring[j].real(), -exponent), std::ldexp(ring[j].imag(), -exponent));
    double length = 0, size = 0;
    cplx centroid(0, 0);
    ring_frame(scaled, n, starts, tangents, length, centroid, size);
    ring_harmonics(starts, tangents, n, length, size, count, sums, out.data());
    out.resize(2 * count);
}

}  // namespace fdmatch
