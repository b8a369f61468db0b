// Refines the alignment of two normalised rings by point-to-segment ICP and
// scores it by a distance that does not depend on where either ring's
// samples fall: what re-ranks the shortlist when a candidate has lost its
// arc-length parametrisation (simplified, or partly cut away); and carries
// an alignment on where the first rounds left it short of place.
#pragma once

#include <complex>
#include <vector>

namespace fdmatch {

// Share of the closest-point distances, in each direction, left out of the
// fit and the score: the worst ones, where a candidate misses a part.
constexpr double ALIGNMENT_TRIM = 0.1;
constexpr int ALIGNMENT_ROUNDS = 4;
// How much, in units of the map's size, a round must lower the distance by
// to replace the alignment it started from. The rings are single precision
// and cut the corners between their samples, so on an exact copy a round
// only trades the starting fit, exact in double, for rounding noise of
// about 1e-8; a degraded candidate's rounds gain far more.
constexpr double ALIGNMENT_GAIN = 1e-6;

// A refinement's rounds go on while each lowers the distance by more than
// REFINE_GAIN of it, up to REFINE_ROUNDS of them.
constexpr int REFINE_ROUNDS = 16;
constexpr double REFINE_GAIN = 0.01;

struct ring_alignment {
    // map ~ ratio * candidate + shift, in the map's normalised frame.
    std::complex<double> ratio;
    std::complex<double> shift;
    // Trimmed mean closest-point distance, the mean of both directions, in
    // units of the map's size.
    double distance;
    // Root mean square of every closest-point distance, both directions.
    double rms;
};

// `candidate` and `map` are closed rings (last point not repeated) of at
// least two points; `ratio` the starting alignment (shift zero, as both
// rings are centred); `mirrored` conjugates the candidate first. Zero
// `rounds` measures the starting alignment only; a round replaces the best
// so far only when it lowers the distance by more than ALIGNMENT_GAIN. A
// `stride` above 1 uses
// every stride-th point of both rings: a coarse, cheaper alignment.
ring_alignment align_rings(const std::vector<std::complex<float>>& candidate,
                           const std::vector<std::complex<float>>& map,
                           std::complex<double> ratio, bool mirrored,
                           int rounds = ALIGNMENT_ROUNDS, std::size_t stride = 1);

// Carries on an alignment (`ratio` and `shift`, as align_rings gave them
// for the same rings and `mirrored`) while the rounds still gain, each
// fitted to the tangent lines at the closest points rather than to the
// points: a cut candidate's Fourier fit starts its true map outline turned,
// scaled and moved far from place, the chord and the missing arc pull
// every closest point, and a point-to-point fit creeps back a little each
// round where one that slides along the outlines gets there. Returns the
// best alignment met: the one it starts from, measured as align_rings
// measured it, when no round gains more than ALIGNMENT_GAIN.
ring_alignment refine_alignment(const std::vector<std::complex<float>>& candidate,
                                const std::vector<std::complex<float>>& map,
                                std::complex<double> ratio, std::complex<double> shift,
                                bool mirrored, int rounds = REFINE_ROUNDS, std::size_t stride = 1);

}  // namespace fdmatch
