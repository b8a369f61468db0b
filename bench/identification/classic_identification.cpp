/*
 * Names a map outline for each candidate by comparing it with every map, in two independent ways.
 * One turns each ring into harmonics and keeps the least robust-fit score; the other samples each
 * ring evenly and keeps the least Procrustes residual. Both prepare all outlines on the calling
 * thread first, then share the candidates out among threads that only read the prepared data and
 * write separate slots of the result. Ties keep the map with the lower index, and with no maps at
 * all every answer stays at the largest std::size_t value.
 */
#include "identification/classic_identification.h"

#include <algorithm>
#include <cmath>
#include <complex>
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
    // Checked before the copy below, which writes one point more than the ring has into a fixed
    // array.
    if (ring.size() + 1 > static_cast<std::size_t>(MAX_POINTS))
        throw fdmatch_error("the classic fit takes at most 9999 points per outline\n");
    const std::size_t n = ring.size();
    // Runs to n inclusive to write the closing point. For four vertices the order is 0 1 2 3 0, or
    // 0 3 2 1 0 when reversed, so both ways start at the same vertex.
    for (std::size_t i = 0; i <= n; ++i) {
        const point2& p = ring[reversed ? (n - i) % n : i % n];
        polygon.points[i] = pt_type{p.x, p.y, 1.0, 0.0};
    }
    polygon.num_points = static_cast<int>(n + 1);
    resample_polygon(polygon, scratch.resampling);
    // Taken from the point count after resampling, so it has to follow resample_polygon: 256
    // points give 128 harmonics.
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier_coefficients(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points, scratch.fourier);
    fourier_coefficients(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points, scratch.fourier);
    harmonic_descriptor out;
    describe_harmonics(h, harmonics, out);
    return out;
}

// `ring` re-sampled at `count` points evenly spaced by arc length from its
// first vertex, less their mean.
std::vector<std::complex<double>> even_points(const std::vector<point2>& ring, std::size_t count) {
    const std::size_t n = ring.size();
    // arc[i] is the length walked from vertex 0 to vertex i; arc[n] includes the closing edge and
    // is the whole perimeter.
    std::vector<double> arc(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const point2& a = ring[i];
        const point2& b = ring[(i + 1) % n];
        arc[i + 1] = arc[i] + std::hypot(b.x - a.x, b.y - a.y);
    }
    std::vector<std::complex<double>> out(count);
    std::complex<double> mean(0, 0);
    std::size_t segment = 0;
    for (std::size_t j = 0; j < count; ++j) {
        // The target length only grows with j, so segment never has to step back. On a unit square
        // with 8 samples, j = 3 gives t = 1.5, which moves segment to 1 and puts the sample
        // halfway along that edge.
        const double t = arc[n] * static_cast<double>(j) / static_cast<double>(count);
        while (segment + 1 < n && arc[segment + 1] <= t) ++segment;
        const double length = arc[segment + 1] - arc[segment];
        // A length of zero arises when all vertices coincide; the sample then sits on the vertex
        // instead of dividing by zero.
        const double u = length > 0 ? (t - arc[segment]) / length : 0.0;
        const point2& a = ring[segment];
        const point2& b = ring[(segment + 1) % n];
        out[j] = {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
        mean += out[j];
    }
    // Removing the mean takes translation out of the comparison, so procrustes_residual has only
    // turn and scale left to solve.
    mean /= static_cast<double>(count);
    for (auto& z : out) z -= mean;
    return out;
}

// The spread the best similarity of `candidate` onto `map` leaves, over the
// map's: 1 - |<c, m>|^2 / (|c|^2 |m|^2), least over start points and ways.
double procrustes_residual(const std::vector<std::complex<double>>& candidate,
                           const std::vector<std::complex<double>>& map) {
    const std::size_t n = map.size();
    double cc = 0, mm = 0;
    for (std::size_t j = 0; j < n; ++j) {
        cc += std::norm(candidate[j]);
        mm += std::norm(map[j]);
    }
    double best = 0;
    for (int way = 0; way < 2; ++way) {
        for (std::size_t start = 0; start < n; ++start) {
            // The squared size of this product does not change when the candidate is turned, and
            // scaling it cancels against cc. A candidate equal to 2i times the map gives cross =
            // -2i mm and cc = 4 mm, so the residual is 0.
            std::complex<double> cross(0, 0);
            for (std::size_t j = 0; j < n; ++j) {
                // With n = 4 and start = 1 the candidate is read as 1 2 3 0 one way and 1 0 3 2
                // the other.
                const std::size_t k = way == 0 ? (start + j) % n : (start + n - j) % n;
                cross += std::conj(candidate[k]) * map[j];
            }
            best = std::max(best, std::norm(cross));
        }
    }
    return 1.0 - best / (cc * mm);
}

}  // namespace

std::vector<std::size_t> procrustes_best_maps(const std::vector<outline>& maps, const std::vector<outline>& candidates,
                                              std::size_t points, unsigned threads) {
    std::vector<std::vector<std::complex<double>>> map_points, candidate_points;
    for (const outline& m : maps) map_points.push_back(even_points(m.points, points));
    for (const outline& c : candidates) candidate_points.push_back(even_points(c.points, points));
    std::vector<std::size_t> best(candidates.size(), static_cast<std::size_t>(-1));
    // hardware_concurrency may return 0 when the count is unknown; the stride in work must be at
    // least 1 or its loop would not advance.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    auto work = [&](unsigned first) {
        for (std::size_t c = first; c < candidates.size(); c += threads) {
            double best_residual = INFINITY;
            for (std::size_t m = 0; m < maps.size(); ++m) {
                const double residual = procrustes_residual(candidate_points[c], map_points[m]);
                // Strictly less, so the first of equal maps stays. That depends only on the map
                // order and not on how many threads share the work.
                if (residual < best_residual) {
                    best_residual = residual;
                    best[c] = m;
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

std::vector<std::size_t> classic_best_maps(const std::vector<outline>& maps, const std::vector<outline>& candidates,
                                           int harmonics, unsigned threads) {
    const auto scratch = std::make_unique<classic_scratch>();
    std::vector<harmonic_descriptor> map_descriptors;
    map_descriptors.reserve(maps.size());
    for (const outline& map : maps) map_descriptors.push_back(describe_as_classic(map.points, false, harmonics, *scratch));
    std::vector<harmonic_descriptor> candidate_descriptors;
    // Two descriptors per candidate: 2c as traced and 2c + 1 reversed. The workers index by this
    // layout.
    candidate_descriptors.reserve(2 * candidates.size());
    for (const outline& candidate : candidates)
        for (const bool reversed : {false, true})
            candidate_descriptors.push_back(describe_as_classic(candidate.points, reversed, harmonics, *scratch));

    std::vector<std::size_t> best(candidates.size(), static_cast<std::size_t>(-1));
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Candidates are dealt round-robin; each thread writes only its own answers.
    auto work = [&](unsigned first) {
        // Each thread has its own solver, because robust_fit is handed it as a workspace on each
        // call.
        phase_fit_workspace solver(harmonics);
        for (std::size_t c = first; c < candidates.size(); c += threads) {
            double best_score = INFINITY;
            for (std::size_t m = 0; m < maps.size(); ++m) {
                for (std::size_t way = 0; way < 2; ++way) {
                    const double score = robust_fit(candidate_descriptors[2 * c + way], map_descriptors[m], solver).score;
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
