#include "identification/classic_identification.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "common/fdmatch_error.h"
#include "contour/fourier.h"
#include "contour/resample.h"
#include "polygon/polygon_store.h"
#include "estimate/robust_fit.h"

namespace fdmatch {

namespace {

// One polygon record and the resampling and Fourier scratch: far too large
// for the stack.
struct classic_scratch {
    poly_type polygon;
    resample_workspace resampling;
    fourier_workspace fourier;
};

// The descriptor `scores --fit robust` takes: the ring closed by repeating
// its first point, resampled to 256 points, its harmonics.
harmonic_descriptor describe_as_classic(const std::vector<point2>& ring, bool reversed, int harmonics,
                                        classic_scratch& scratch) {
    poly_type& polygon = scratch.polygon;
    if (ring.size() + 1 > static_cast<std::size_t>(MAX_POINTS))
        throw fdmatch_error("the classic fit takes at most 9999 points per outline\n");
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i <= n; ++i) {
        const point2& p = ring[reversed ? (n - i) % n : i % n];
        polygon.points[i] = pt_type{p.x, p.y, 1.0, 0.0};
    }
    polygon.num_points = static_cast<int>(n + 1);
    resample_polygon(polygon, scratch.resampling);
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier_coefficients(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points, scratch.fourier);
    fourier_coefficients(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points, scratch.fourier);
    harmonic_descriptor out;
    describe_harmonics(h, harmonics, out);
    return out;
}

}  // namespace

std::vector<std::size_t> classic_best_maps(const std::vector<outline>& maps, const std::vector<outline>& candidates,
                                           int harmonics, unsigned threads) {
    const auto scratch = std::make_unique<classic_scratch>();
    std::vector<harmonic_descriptor> map_descriptors;
    map_descriptors.reserve(maps.size());
    for (const outline& map : maps) map_descriptors.push_back(describe_as_classic(map.points, false, harmonics, *scratch));
    std::vector<harmonic_descriptor> candidate_descriptors;
    candidate_descriptors.reserve(2 * candidates.size());
    for (const outline& candidate : candidates)
        for (const bool reversed : {false, true})
            candidate_descriptors.push_back(describe_as_classic(candidate.points, reversed, harmonics, *scratch));

    std::vector<std::size_t> best(candidates.size(), static_cast<std::size_t>(-1));
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Candidates are dealt round-robin; each thread writes only its own answers.
    auto work = [&](unsigned first) {
        for (std::size_t c = first; c < candidates.size(); c += threads) {
            double best_score = INFINITY;
            for (std::size_t m = 0; m < maps.size(); ++m) {
                for (std::size_t way = 0; way < 2; ++way) {
                    const double score = robust_fit(candidate_descriptors[2 * c + way], map_descriptors[m]).score;
                    if (score < best_score) {
                        best_score = score;
                        best[c] = m;
                    }
                }
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& thread : pool) thread.join();
    return best;
}

}  // namespace fdmatch
