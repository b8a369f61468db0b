// What the catalogue matcher keeps of one outline: its Fourier harmonics in
// a frame free of position and size, the centroid and size that undo that
// frame, and a small arc-length resampling of the ring for the alignment.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "common/outline.h"

namespace fdmatch {

// Points of the resampled ring kept for the point-to-segment alignment.
constexpr int RING_SAMPLES = 128;

// Why a shape can't be described, and so is never matched.
enum class unusable_reason : unsigned char {
    none,              // it can
    not_finite,        // a coordinate is infinite or not a number
    too_few_points,    // fewer than three distinct points
    no_finite_extent,  // its length or size comes out zero or beyond a double's range
};

struct shape_descriptor {
    // False for a ring with fewer than three distinct points, a non-finite
    // coordinate or no extent: such a shape is never matched, and every
    // field below is zero.
    bool usable = false;
    unusable_reason unusable = unusable_reason::none;  // why not, when not
    int harmonics = 0;  // K
    // Distinct vertices of the ring as read (after dropping repeats): its
    // level of detail.
    std::size_t vertices = 0;
    // Mean of the outline over its arc length, and the root mean square
    // distance of the outline from it: z_normalised = (z - centroid) / size.
    point2 centroid{0, 0};
    double size = 0;
    // 2K coefficients of the normalised outline as a function of arc length
    // t in [0, 2 pi): z(t) = sum_k c_k e^{ikt}, laid out k = 1..K, then
    // k = -1..-K.
    std::vector<std::complex<double>> coefficients;
    double energy = 0;  // sum of |c_k|^2 over the kept ones, at most 1
    // RING_SAMPLES points of the normalised ring at equal arc lengths from
    // the first vertex, in tracing order.
    std::vector<std::complex<float>> ring;
    // The same samples in double precision, and the ring's vertices as read
    // in the normalised frame: what a match's rms distance is measured on,
    // so that an exact copy measures ~0 whatever its samples' rounding and
    // wherever they fall (a chord through samples cuts the corners). A map
    // catalogue keeps the samples of the outline as read and drops the
    // vertices; a candidate keeps both.
    std::vector<std::complex<double>> samples;
    std::vector<std::complex<double>> outline;
};

// The reason in words, for a message: "a coordinate is not finite".
const char* unusable_text(unusable_reason reason);

// The ring as described: repeats of the previous point and the closing
// repeat dropped; empty when a coordinate is not finite.
std::vector<point2> cleaned_ring(const std::vector<point2>& points);
std::vector<point2> cleaned_ring(const outline_view& points);

// Describes a closed ring (a repeated last point is dropped, as are
// consecutive repeats). The coefficients are the exact integrals over the
// polygon's edges, the limit of an arc-length resampling of ever more
// points, so they do not depend on where the vertices fall along an edge.
shape_descriptor describe_outline(const std::vector<point2>& points, int harmonics);
shape_descriptor describe_outline(const outline_view& points, int harmonics);

// The 2K coefficients describe_outline gives a ring of `n` points that
// cleaned_ring leaves as they are and that can be described, bit for bit,
// into `out` (resized to 2K; used as room while they are made): what a
// simplified level kept as its few vertices is turned back into when it is
// fitted.
void ring_coefficients(const std::complex<double>* ring, std::size_t n, int harmonics,
                       std::vector<std::complex<double>>& out);

// `vertices` (a closed ring, last point not repeated, at least one point)
// resampled into `out` as describe_outline resamples a ring: RING_SAMPLES
// points at equal arc lengths from the first vertex. What a ring kept as
// its few vertices is turned back into when it is aligned.
void resample_ring(const std::vector<std::complex<float>>& vertices,
                   std::vector<std::complex<float>>& out);

}  // namespace fdmatch
