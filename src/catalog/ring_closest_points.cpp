// A block's segments are measured side by side in vector lanes, and every
// block's circle is tested against the best so far in lanes too, before
// any is searched. A lane does IEEE arithmetic exactly as a scalar register
// does, and the build contracts no multiply and add into one, so each
// segment's distance has the bits the plain doubles give it; the least,
// and the first in order among equals, wins, as in a plain search that
// compares them one by one.
//
// A block is skipped only when its circle lies farther than the best
// distance so far, with margins (the radius's and the test's) far wider
// than the rounding of any distance measured to its segments: a skipped
// block holds no segment that would have beaten, or tied, the best. So
// which blocks are tested, and against which best, changes nothing: the
// circles are first tested against the best of the first block searched,
// all at once, and those left are tested again against the best so far,
// one by one, as they come.
#include "catalog/ring_closest_points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/vector_lanes.h"

#if !defined(FDMATCH_PORTABLE) && defined(__x86_64__)
#define FDMATCH_VECTOR_LANES 1
#include <immintrin.h>
#endif

namespace fdmatch {

namespace {

using cplx = std::complex<double>;

// The widening of a circle's test, |p - centre|^2 > (radius + best)^2.
constexpr double BLOCK_TEST_MARGIN = 1 + 1e-9;

using vector_lanes::broadcast;
using vector_lanes::lane_of;
using vector_lanes::load;

// One bit per lane, lane 0 lowest: whether the comparison held there.
__attribute__((always_inline)) inline unsigned lane_bits(bool held) { return held ? 1u : 0u; }

#if defined(FDMATCH_VECTOR_LANES)

typedef double lanes2 __attribute__((vector_size(16)));
typedef double lanes4 __attribute__((vector_size(32)));

// The lanes' sign bits. GCC expands the AVX builtin where this is inlined,
// which for four lanes is only into code built for AVX2; elsewhere SSE2's,
// which every x86-64 processor has, takes four lanes as two halves.
template <typename M>
__attribute__((always_inline)) inline unsigned lane_bits(const M& held) {
    static_assert(sizeof(M) == sizeof(lanes2) || sizeof(M) == sizeof(lanes4), "two or four lanes");
#if defined(__GNUC__) && !defined(__clang__)
    if constexpr (sizeof(M) == sizeof(lanes4)) {
        lanes4 as;
        __builtin_memcpy(&as, &held, sizeof as);
        return static_cast<unsigned>(__builtin_ia32_movmskpd256(as));
    }
#endif
    lanes2 halves[sizeof(M) / sizeof(lanes2)];
    __builtin_memcpy(halves, &held, sizeof halves);
    unsigned bits = 0;
    for (std::size_t h = 0; h < sizeof(M) / sizeof(lanes2); ++h)
        bits |= static_cast<unsigned>(_mm_movemask_pd(halves[h])) << (2 * h);
    return bits;
}

#endif

// The segments of block `block`, each measured as the plain search
// measures it; the first at the least distance replaces the best so far if
// it comes strictly closer, as a search comparing them one by one in order
// would have it. A distance that is not a number counts as infinite, which
// never comes closer.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void scan_block(double px, double py, const ring_segments& ring,
                                                      std::size_t block, double& best_square,
                                                      closest_point& best, bool& tied) {
    constexpr std::size_t RUNS = RING_BLOCK / W;
    alignas(32) double alongs[RING_BLOCK];
    V squares[RUNS];
    V x, y, zero, one, infinite;
    broadcast(x, px);
    broadcast(y, py);
    broadcast(zero, 0.0);
    broadcast(one, 1.0);
    broadcast(infinite, std::numeric_limits<double>::infinity());
    const std::size_t first = block * RING_BLOCK;
    for (std::size_t k = 0; k < RUNS; ++k) {
        V ax, ay, dx, dy, dd;
        load(ax, ring.start_x.data() + first + k * W);
        load(ay, ring.start_y.data() + first + k * W);
        load(dx, ring.edge_x.data() + first + k * W);
        load(dy, ring.edge_y.data() + first + k * W);
        load(dd, ring.edge_square.data() + first + k * W);
        const V wx = x - ax;
        const V wy = y - ay;
        const V dot = wx * dx + wy * dy;
        // u = clamp(dot / dd, 0, 1), 0 for a segment of no length; in the
        // order std::clamp compares, so that a NaN passes as it does there.
        V u = dd > zero ? dot / dd : zero;
        u = u < zero ? zero : u;
        u = one < u ? one : u;
        const V rx = wx - u * dx;
        const V ry = wy - u * dy;
        const V square = rx * rx + ry * ry;
        squares[k] = square == square ? square : infinite;
        __builtin_memcpy(alongs + k * W, &u, sizeof u);
    }
    V least = squares[0];
    for (std::size_t k = 1; k < RUNS; ++k) least = squares[k] < least ? squares[k] : least;
    double lowest = lane_of(least, 0);
    for (std::size_t lane = 1; lane < W; ++lane) lowest = lane_of(least, lane) < lowest ? lane_of(least, lane) : lowest;
    if (!(lowest < best_square)) {
        // Another segment as close as the best: which wins depends on the
        // order the blocks are searched in.
        if (lowest == best_square && lowest < std::numeric_limits<double>::infinity()) tied = true;
        return;
    }
    broadcast(least, lowest);
    unsigned at = 0;
    for (std::size_t k = 0; k < RUNS; ++k) at |= lane_bits(squares[k] == least) << (k * W);
    const std::size_t j = first + static_cast<std::size_t>(__builtin_ctz(at));
    best_square = lowest;
    best.segment = j;
    best.along = alongs[j - first];
    tied = (at & (at - 1)) != 0;
}

// Of blocks first..first+count-1 (count at most 64, first a multiple of
// four), one bit each: whether its circle comes within `best_distance` of
// the point, or can't be told not to.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline std::uint64_t blocks_near(double px, double py, const ring_segments& ring,
                                                                std::size_t first, std::size_t count,
                                                                double best_distance) {
    V x, y, best, margin;
    broadcast(x, px);
    broadcast(y, py);
    broadcast(best, best_distance);
    broadcast(margin, BLOCK_TEST_MARGIN);
    std::uint64_t beyond = 0;
    for (std::size_t b = 0; b < count; b += W) {
        V cx, cy, radius;
        load(cx, ring.centre_x.data() + first + b);
        load(cy, ring.centre_y.data() + first + b);
        load(radius, ring.radius.data() + first + b);
        const V ox = x - cx;
        const V oy = y - cy;
        const V bound = radius + best;
        beyond |= static_cast<std::uint64_t>(lane_bits(ox * ox + oy * oy > bound * bound * margin)) << b;
    }
    const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return ~beyond & all;
}

// The closest point to p, searching block `start` first and then every
// other block in order; `tied` says whether another segment came as close
// as the one returned, which a search started elsewhere might return.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline closest_point closest_to(double px, double py, const ring_segments& ring,
                                                               std::size_t start, bool& tied) {
    const std::size_t blocks = ring.blocks();
    closest_point best{0, 0, 0};
    double best_square = std::numeric_limits<double>::infinity();
    tied = false;
    scan_block<V, W>(px, py, ring, start, best_square, best, tied);
    double best_distance = std::sqrt(best_square);
    for (std::size_t first = 0; first < blocks; first += 64) {
        std::uint64_t near =
            blocks_near<V, W>(px, py, ring, first, std::min<std::size_t>(64, blocks - first), best_distance);
        while (near != 0) {
            const std::size_t b = first + static_cast<std::size_t>(__builtin_ctzll(near));
            near &= near - 1;
            if (b == start) continue;
            const double bound = ring.radius[b] + best_distance;
            const double ox = px - ring.centre_x[b], oy = py - ring.centre_y[b];
            if (ox * ox + oy * oy > bound * bound * BLOCK_TEST_MARGIN) continue;
            const double before = best_square;
            scan_block<V, W>(px, py, ring, b, best_square, best, tied);
            if (best_square != before) best_distance = std::sqrt(best_square);
        }
    }
    best.distance = std::sqrt(best_square);
    return best;
}

// The search for each point starts where the order says (the block of the
// previous point's closest) or, given `guesses`, where the previous search
// of the point found its closest: then no search waits for the one before
// it to end. The closest segment is the same wherever a search starts
// unless segments tie, and only then is a search done again from where
// the order says.
template <typename V, std::size_t W>
__attribute__((always_inline)) inline void closest_run(const ring_segments& ring, const cplx* points,
                                                       std::size_t count, bool guesses, closest_point* out) {
    if (ring.blocks() == 0) {
        for (std::size_t i = 0; i < count; ++i) out[i] = {std::numeric_limits<double>::infinity(), 0, 0};
        return;
    }
    std::size_t hint = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double px = points[i].real(), py = points[i].imag();
        const std::size_t start = guesses ? std::min(out[i].segment / RING_BLOCK, ring.blocks() - 1) : hint;
        bool tied = false;
        closest_point found = closest_to<V, W>(px, py, ring, start, tied);
        if (tied && start != hint) found = closest_to<V, W>(px, py, ring, hint, tied);
        out[i] = found;
        hint = found.segment / RING_BLOCK;
    }
}

#if defined(FDMATCH_VECTOR_LANES)

void closest_two(const ring_segments& ring, const cplx* points, std::size_t count, bool guesses,
                 closest_point* out) {
    closest_run<lanes2, 2>(ring, points, count, guesses, out);
}

__attribute__((target("avx2"))) void closest_four(const ring_segments& ring, const cplx* points,
                                                  std::size_t count, bool guesses, closest_point* out) {
    closest_run<lanes4, 4>(ring, points, count, guesses, out);
}

#endif

void closest_one(const ring_segments& ring, const cplx* points, std::size_t count, bool guesses,
                 closest_point* out) {
    closest_run<double, 1>(ring, points, count, guesses, out);
}

}  // namespace

void ring_segments::assign(const std::vector<cplx>& ring) {
    const std::size_t n = ring.size();
    points_ = n;
    blocks_ = (n + RING_BLOCK - 1) / RING_BLOCK;
    // A slot past the ring starts infinitely far, with no length: its
    // distance is infinite, and never comes closer than another.
    const std::size_t slots = blocks_ * RING_BLOCK;
    for (std::vector<double>* v : {&start_x, &start_y, &edge_x, &edge_y, &edge_square}) v->resize(slots);
    for (std::size_t j = n; j < slots; ++j) {
        start_x[j] = start_y[j] = std::numeric_limits<double>::infinity();
        edge_x[j] = edge_y[j] = edge_square[j] = 0;
    }
    for (std::size_t j = 0; j < n; ++j) {
        const cplx edge = ring[j + 1 == n ? 0 : j + 1] - ring[j];
        start_x[j] = ring[j].real();
        start_y[j] = ring[j].imag();
        edge_x[j] = edge.real();
        edge_y[j] = edge.imag();
        edge_square[j] = std::norm(edge);
    }
    const std::size_t padded = (blocks_ + 3) / 4 * 4;
    for (std::vector<double>* v : {&centre_x, &centre_y, &radius}) v->resize(padded);
    for (std::size_t b = blocks_; b < padded; ++b) centre_x[b] = centre_y[b] = radius[b] = 0;
    for (std::size_t b = 0; b < blocks_; ++b) {
        const std::size_t first = b * RING_BLOCK;
        const std::size_t last = std::min(first + RING_BLOCK, n);  // segments first..last-1
        cplx centre(0, 0);
        for (std::size_t j = first; j <= last; ++j) centre += ring[j == n ? 0 : j];
        centre /= static_cast<double>(last - first + 1);
        double widest = 0;
        for (std::size_t j = first; j <= last; ++j) widest = std::max(widest, std::norm(ring[j == n ? 0 : j] - centre));
        centre_x[b] = centre.real();
        centre_y[b] = centre.imag();
        radius[b] = std::sqrt(widest) * (1 + 1e-12);
    }
}

void closest_points(const ring_segments& ring, const cplx* points, std::size_t count, bool guesses,
                    closest_point* out, lane_width width) {
#if defined(FDMATCH_VECTOR_LANES)
    if (width == lane_width::four && runs_lane_width(lane_width::four))
        closest_four(ring, points, count, guesses, out);
    else if (width != lane_width::one)
        closest_two(ring, points, count, guesses, out);
    else
        closest_one(ring, points, count, guesses, out);
#else
    (void)width;
    closest_one(ring, points, count, guesses, out);
#endif
}

}  // namespace fdmatch
