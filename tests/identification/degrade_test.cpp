// The identification benchmark's degradations: what each must keep of the
// outline, checked by identities rather than stored coordinates.
#include "identification/degrade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

using fdmatch::point2;

const double pi = 3.141592653589793;

// An uneven star: 8 spikes, vertices bunched on one side, so that no
// degradation can lean on even spacing.
std::vector<point2> star(std::size_t count) {
    std::vector<point2> ring;
    for (std::size_t i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(count);
        // The angle's rate of change in u is proportional to 1 + 0.3 cos(2 pi u), which stays
        // between 0.7 and 1.3, so t rises steadily and the vertices keep their order. Spacing is
        // widest near t = 0 and tightest near t = pi.
        const double t = 2.0 * pi * (u + 0.3 * std::sin(2.0 * pi * u) / (2.0 * pi));
        // The radius swings between 7 and 13 and never reaches 0, so the ring goes once round its
        // centre (3, -7) without crossing itself.
        const double r = 10.0 * (1.0 + 0.3 * std::cos(8.0 * t));
        ring.push_back(point2{3.0 + r * std::cos(t), -7.0 + r * std::sin(t)});
    }
    return ring;
}

// Distance from p to the nearest edge of the closed ring.
double distance_to_ring(const point2& p, const std::vector<point2>& ring) {
    double best = INFINITY;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const point2& a = ring[i];
        const point2& b = ring[(i + 1) % ring.size()];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double length_sq = ex * ex + ey * ey;
        // Position of the foot of the perpendicular, as a share of the edge. Two equal
        // neighbouring vertices make an edge of length 0; t = 0 then measures to that vertex
        // instead of dividing by zero.
        double t = length_sq > 0.0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / length_sq : 0.0;
        // Beyond either end the nearest point is the end itself: for the edge (0, 0) to (10, 0)
        // and p = (12, 0), t = 1.2 becomes 1 and the distance is 2.
        t = std::fmin(1.0, std::fmax(0.0, t));
        best = std::fmin(best, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
    }
    return best;
}

TEST(degrade, outline_size_is_the_root_mean_square_radius_along_the_boundary) {
    // Square of side 2 about (5, 5): on the edge x = 6, |p - c|^2 = 1 + t^2
    // for t uniform in [-1, 1], whose mean is 4 / 3; the vertices alone would
    // give sqrt(2).
    const std::vector<point2> square{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    EXPECT_NEAR(fdmatch::outline_size(square), std::sqrt(4.0 / 3.0), 1e-15);
    // Adding vertices along an edge changes nothing.
    const std::vector<point2> traced{{4, 4}, {4.5, 4}, {5.9, 4}, {6, 4}, {6, 6}, {4, 6}};
    EXPECT_NEAR(fdmatch::outline_size(traced), std::sqrt(4.0 / 3.0), 1e-15);
}

TEST(degrade, similarity_maps_points_and_size_exactly_as_stated) {
    // Scale 2.5, a quarter turn, then a shift by (10, -4). The point (1, 0) turns to (0, 1), grows
    // to (0, 2.5) and lands on (10, -1.5); (0, 2) goes through (-2, 0) and (-5, 0) to (5, -4).
    const fdmatch::placed_similarity t{2.5, pi / 2.0, 10.0, -4.0};
    const std::vector<point2> moved = fdmatch::apply_similarity({{1, 0}, {0, 2}}, t);
    EXPECT_NEAR(moved[0].x, 10.0, 1e-14);
    EXPECT_NEAR(moved[0].y, -1.5, 1e-14);
    EXPECT_NEAR(moved[1].x, 5.0, 1e-14);
    EXPECT_NEAR(moved[1].y, -4.0, 1e-14);

    std::mt19937_64 rng(7);
    const std::vector<point2> ring = star(60);
    for (int i = 0; i < 200; ++i) {
        const fdmatch::placed_similarity r = fdmatch::random_similarity(rng, 10.0);
        ASSERT_GE(r.scale, 0.3);
        ASSERT_LE(r.scale, 3.0);
        ASSERT_GE(r.rotation, -pi);
        ASSERT_LT(r.rotation, pi);
        const double size = fdmatch::outline_size(fdmatch::apply_similarity(ring, r));
        // Rotation and shift leave the size alone and the scale multiplies it, so this holds for
        // every draw. The tolerance is relative because the sizes differ by up to a factor of ten.
        ASSERT_NEAR(size, r.scale * fdmatch::outline_size(ring), 1e-12 * size) << "draw " << i;
    }
}

TEST(degrade, start_point_and_reversal_keep_the_ring) {
    const std::vector<point2> ring = star(17);
    std::mt19937_64 rng(3);
    const std::vector<point2> turned = fdmatch::random_start(ring, rng);
    const std::vector<point2> back = fdmatch::reversed_traversal(turned);
    ASSERT_EQ(back.size(), ring.size());
    // Finds which input vertex the turned ring starts at. The search stops at the first match, so
    // it relies on the star having no repeated vertex.
    std::size_t offset = 0;
    while (offset < ring.size() && (turned[0].x != ring[offset].x || turned[0].y != ring[offset].y)) ++offset;
    ASSERT_LT(offset, ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const point2& expected = ring[(offset + i) % ring.size()];
        EXPECT_EQ(turned[i].x, expected.x);
        // Reversal puts entry i at the mirrored index: with 17 vertices, back[16] must be
        // turned[0] and back[0] must be turned[16].
        EXPECT_EQ(back[ring.size() - 1 - i].y, expected.y);
    }
}

TEST(degrade, jittered_retrace_lies_on_the_outline_and_repeats_for_a_seed) {
    const std::vector<point2> ring = star(50);
    // Two generators with one seed, because the first call advances the state of its own.
    // Randomness drawn from anywhere else would make the two tracings differ.
    std::mt19937_64 first_rng(11);
    std::mt19937_64 second_rng(11);
    const std::vector<point2> first = fdmatch::jittered_retrace(ring, 200, first_rng);
    const std::vector<point2> second = fdmatch::jittered_retrace(ring, 200, second_rng);
    ASSERT_EQ(first.size(), 200u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_LT(distance_to_ring(first[i], ring), 1e-9) << "point " << i;
        ASSERT_EQ(first[i].x, second[i].x);
        ASSERT_EQ(first[i].y, second[i].y);
    }
    // Chords of a fine tracing fall short of the perimeter, but only a little.
    const double ratio = fdmatch::ring_perimeter(first) / fdmatch::ring_perimeter(ring);
    EXPECT_GT(ratio, 0.97);
    // A chord is never longer than the stretch of outline it spans, so only rounding can lift the
    // ratio above 1.
    EXPECT_LE(ratio, 1.0 + 1e-12);
}

TEST(degrade, noise_has_the_asked_share_of_the_size) {
    const std::vector<point2> ring = star(4000);
    std::mt19937_64 rng(5);
    const std::vector<point2> noisy = fdmatch::with_gaussian_noise(ring, 0.05, rng);
    double sum_sq = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        sum_sq += (noisy[i].x - ring[i].x) * (noisy[i].x - ring[i].x) + (noisy[i].y - ring[i].y) * (noisy[i].y - ring[i].y);
    // Each vertex adds two independent deviations, x and y, hence the division by 2n. With 8000
    // deviations the estimate scatters by about 0.8 percent, or 0.0004 on a share of 0.05, so the
    // tolerance of 0.0025 is some six times that scatter.
    const double sigma = std::sqrt(sum_sq / (2.0 * static_cast<double>(ring.size())));
    EXPECT_NEAR(sigma / fdmatch::outline_size(ring), 0.05, 0.0025);
}

struct simplifier_case {
    const char* name;
    // Both simplifiers share this signature, so each test below runs the same checks on either
    // one.
    std::vector<point2> (*simplify)(const std::vector<point2>&, std::size_t);
};

const simplifier_case simplifiers[] = {
    {"Visvalingam-Whyatt", fdmatch::visvalingam_simplified_to},
    {"Douglas-Peucker", fdmatch::peucker_simplified_to},
};

TEST(degrade, simplification_keeps_the_asked_count_of_the_original_vertices_in_order) {
    const std::vector<point2> ring = star(300);
    for (const simplifier_case& s : simplifiers) {
        // The targets run from a triangle through dropping a single vertex (299) and none (300) to
        // more than the ring has. Asking for 400 of 300 must give back 300, not fail or invent
        // points.
        for (const std::size_t target : {3u, 10u, 14u, 20u, 30u, 299u, 300u, 400u}) {
            const std::vector<point2> simple = s.simplify(ring, target);
            ASSERT_EQ(simple.size(), std::min<std::size_t>(target, ring.size())) << s.name << ", target " << target;
            // The search position only moves forward and never wraps, so the kept vertices must
            // follow the input's order from its own first vertex; a ring returned from another
            // start would fail.
            std::size_t at = 0;
            for (const point2& p : simple) {
                while (at < ring.size() && (ring[at].x != p.x || ring[at].y != p.y)) ++at;
                ASSERT_LT(at, ring.size()) << s.name << ", target " << target
                                           << ": a vertex not of the input, or out of order";
            }
        }
    }
}

TEST(degrade, simplification_to_four_keeps_the_corners_of_a_traced_square) {
    // 40 points, 10 per side: the points along the sides carry no area and
    // lie on the chords between corners.
    std::vector<point2> ring;
    const point2 corners[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (int side = 0; side < 4; ++side) {
        const point2& a = corners[side];
        const point2& b = corners[(side + 1) % 4];
        // i stops at 9, so each side gives its first corner and leaves its last to the next side:
        // side 0 runs from (0, 0) to (7.2, 0). No corner appears twice, and at i = 0 the corner is
        // exact, which the exact comparisons below need.
        for (int i = 0; i < 10; ++i) ring.push_back(point2{a.x + (b.x - a.x) * i / 10.0, a.y + (b.y - a.y) * i / 10.0});
    }
    for (const simplifier_case& s : simplifiers) {
        const std::vector<point2> simple = s.simplify(ring, 4);
        ASSERT_EQ(simple.size(), 4u) << s.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(simple[i].x, corners[i].x) << s.name;
            EXPECT_EQ(simple[i].y, corners[i].y) << s.name;
        }
    }
}

TEST(degrade, peucker_keeps_the_tips_and_valleys_of_a_star) {
    // The extremes go last: 16 vertices are the 8 spike tips (radius 13)
    // and the 8 valleys between them (radius 7), not points on the flanks.
    const std::vector<point2> ring = star(400);
    for (const point2& p : fdmatch::peucker_simplified_to(ring, 16)) {
        const double r = std::hypot(p.x - 3.0, p.y + 7.0);
        // The 0.1 of slack is there because 400 sampled vertices need not fall exactly on the
        // extremes at radius 13 and 7.
        EXPECT_TRUE(r > 12.9 || r < 7.1) << "a vertex at radius " << r;
    }
}

struct cut_case {
    const char* name;
    double fraction;
    double start_share;  // of the perimeter
};

TEST(degrade, cut_keeps_the_rest_of_the_perimeter_and_closes_with_a_chord) {
    // The last two cases run past the end of the ring and on from its first vertex: 0.93 + 0.15 =
    // 1.08 and 0.7 + 0.4 = 1.1 perimeters.
    const cut_case cases[] = {
        {"from the first vertex", 0.15, 0.0},
        {"within an edge", 0.15, 0.4321},
        {"across the closing edge", 0.15, 0.93},
        {"a larger cut", 0.4, 0.7},
    };
    const std::vector<point2> ring = star(90);
    const double perimeter = fdmatch::ring_perimeter(ring);
    for (const cut_case& c : cases) {
        // The start is passed as a length along the boundary, so the share is multiplied by the
        // perimeter, while the cut itself is passed as a fraction.
        const std::vector<point2> cut = fdmatch::with_arc_cut_at(ring, c.fraction, c.start_share * perimeter);
        const double chord = fdmatch::distance_between(cut.back(), cut.front());
        // The perimeter of the cut ring includes the closing edge from back to front, which is the
        // new chord. Without it, exactly the uncut boundary must remain: 0.85 of the perimeter for
        // a cut of 0.15.
        EXPECT_NEAR(fdmatch::ring_perimeter(cut) - chord, (1.0 - c.fraction) * perimeter, 1e-9 * perimeter) << c.name;
        for (const point2& p : cut) ASSERT_LT(distance_to_ring(p, ring), 1e-9) << c.name;
        EXPECT_GT(chord, 0.0) << c.name;
    }
}

}  // namespace
