// The ring alignment and its refinement against their literal forms, bit
// for bit: the faster block test, the segments taken once per ring and
// the rounds that stop once a fit repeats itself must change no result.
// And what the refinement is for: a cut candidate started off place is
// brought onto its map outline, on every point or on every fourth, and a
// converged alignment is left as it is.
#include "catalog/outline_alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <random>
#include <vector>

#include "catalog/ring_closest_points.h"
#include "literal_alignment.h"

namespace {

using cplx = std::complex<double>;
using ring = std::vector<std::complex<float>>;

constexpr double pi = 3.141592653589793;

// Compares bytes, not values: a NaN matches a NaN with the same bits, while 0.0 and -0.0 differ,
// the reverse of what == would say on both counts.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field of an alignment, bit for bit, against its literal twin's.
template <typename Trial>
void expect_same_alignment(const fdmatch::ring_alignment& fast, const fdmatch::ring_alignment& literal,
                           Trial trial) {
    // The checks are EXPECT, not ASSERT, so one failing trial reports each field that differs;
    // `trial` is streamed into the message and may be of any printable type.
    EXPECT_TRUE(same_bits(fast.ratio.real(), literal.ratio.real())) << trial;
    EXPECT_TRUE(same_bits(fast.ratio.imag(), literal.ratio.imag())) << trial;
    EXPECT_TRUE(same_bits(fast.shift.real(), literal.shift.real())) << trial;
    EXPECT_TRUE(same_bits(fast.shift.imag(), literal.shift.imag())) << trial;
    EXPECT_TRUE(same_bits(fast.distance, literal.distance)) << trial;
    EXPECT_TRUE(same_bits(fast.rms, literal.rms)) << trial;
}

// `count` points round a lumpy star of unit size, each moved by `noise`.
ring lumpy(std::mt19937& random, std::size_t count, int lobes, double depth, double noise) {
    std::normal_distribution<double> jitter(0.0, noise);
    ring out;
    for (std::size_t j = 0; j < count; ++j) {
        const double t = 2 * pi * static_cast<double>(j) / static_cast<double>(count);
        // The radius swings `lobes` times a turn between 1 - depth and 1 + depth. With depth 0.3
        // it stays within 0.7 and 1.3, above zero, so without noise the ring goes round the origin
        // once and does not cross itself.
        const double r = 1 + depth * std::cos(lobes * t);
        out.emplace_back(static_cast<float>(r * std::cos(t) + jitter(random)),
                         static_cast<float>(r * std::sin(t) + jitter(random)));
    }
    return out;
}

// Turns and scales about the origin first, then shifts. The sum is taken in double and rounded to
// float once for each coordinate, so a carried ring lies off the exact similarity by that
// rounding.
ring carried(const ring& points, cplx ratio, cplx shift) {
    ring out;
    for (const auto& p : points) {
        const cplx q = ratio * cplx(p.real(), p.imag()) + shift;
        out.emplace_back(static_cast<float>(q.real()), static_cast<float>(q.imag()));
    }
    return out;
}

// One row of the table: the two ring sizes, the shape both rings share, the noise given to the
// candidate alone, and the settings handed alike to the fast and the literal alignment.
struct alignment_case {
    const char* name;
    std::size_t map_points, candidate_points;
    int lobes;
    double noise;
    bool mirrored;
    int rounds;
    std::size_t stride;
};

class alignment_against_literal : public testing::TestWithParam<alignment_case> {};

TEST_P(alignment_against_literal, gives_the_same_bits) {
    const alignment_case& c = GetParam();
    // Each row starts the generator afresh from the same seed, so its trials do not depend on
    // which other rows run, and a trial number in a failure message can be reached again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> turn(-0.5, 0.5), stretch(0.8, 1.25), move(-0.3, 0.3);
    for (int trial = 0; trial < 40; ++trial) {
        const ring map = lumpy(random, c.map_points, c.lobes, 0.3, 0.0);
        const ring shape = lumpy(random, c.candidate_points, c.lobes, 0.3, c.noise);
        const cplx ratio = std::polar(stretch(random), turn(random));
        const ring candidate = carried(shape, ratio, cplx(move(random), move(random)));
        // The start is drawn independently of `ratio`, though the alignment's own ratio runs the
        // other way, from candidate to map. It can therefore miss the true inverse by up to a
        // whole radian (0.5 + 0.5) and in scale by a factor between 0.64 and about 1.56. Equal
        // bits are asked for from poor starts too, not just from near ones.
        const cplx start = std::polar(stretch(random), turn(random));
        const fdmatch::ring_alignment fast =
            fdmatch::align_rings(candidate, map, start, c.mirrored, c.rounds, c.stride);
        const fdmatch::ring_alignment literal =
            literal_alignment::align_rings(candidate, map, start, c.mirrored, c.rounds, c.stride);
        expect_same_alignment(fast, literal, trial);
    }
}

TEST_P(alignment_against_literal, refines_to_the_same_bits) {
    const alignment_case& c = GetParam();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> turn(-0.5, 0.5), stretch(0.8, 1.25), move(-0.3, 0.3);
    for (int trial = 0; trial < 20; ++trial) {
        const ring map = lumpy(random, c.map_points, c.lobes, 0.3, 0.0);
        const ring shape = lumpy(random, c.candidate_points, c.lobes, 0.3, c.noise);
        const ring candidate = carried(shape, std::polar(stretch(random), turn(random)), cplx(move(random), move(random)));
        const cplx start = std::polar(stretch(random), turn(random));
        // Both refinements below start from this one result of the fast alignment. A difference
        // found here is then one between the refinements and not one carried over from the
        // alignments before them.
        const fdmatch::ring_alignment first =
            fdmatch::align_rings(candidate, map, start, c.mirrored, c.rounds, c.stride);
        // At stride 1 the last two arguments are left off, which holds the declared defaults to
        // the literal run's explicit REFINE_ROUNDS and stride of 1. Changing either default may
        // break these rows.
        const fdmatch::ring_alignment fast = c.stride == 1
            ? fdmatch::refine_alignment(candidate, map, first.ratio, first.shift, c.mirrored)
            : fdmatch::refine_alignment(candidate, map, first.ratio, first.shift, c.mirrored,
                                        fdmatch::REFINE_ROUNDS, c.stride);
        const fdmatch::ring_alignment literal = literal_alignment::refine_alignment(
            candidate, map, first.ratio, first.shift, c.mirrored, fdmatch::REFINE_ROUNDS, c.stride);
        expect_same_alignment(fast, literal, trial);
    }
}

// Rows to keep when editing: rings of 5 and 7 points, a candidate of 12 points against a map of
// 128, and 0 rounds both with and without a stride. The name function's result becomes part of the
// test name, so names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    rings, alignment_against_literal,
    testing::Values(alignment_case{"exact_copies", 128, 128, 3, 0.0, false, 4, 1},
                    alignment_case{"noisy", 128, 128, 5, 0.02, false, 4, 1},
                    alignment_case{"very_noisy", 128, 128, 2, 0.1, false, 4, 1},
                    alignment_case{"mirrored", 128, 128, 3, 0.01, true, 4, 1},
                    alignment_case{"simplified_candidate", 128, 12, 3, 0.0, false, 4, 1},
                    alignment_case{"coarse_stride", 128, 128, 4, 0.01, false, 0, 2},
                    alignment_case{"sliding_stride", 128, 128, 4, 0.01, false, 1, 4},
                    alignment_case{"sliding_stride_mirrored", 128, 128, 3, 0.0, true, 1, 4},
                    alignment_case{"starting_fit_only", 128, 128, 4, 0.01, false, 0, 1},
                    alignment_case{"a_ring_shorter_than_a_block", 5, 7, 1, 0.05, false, 4, 1},
                    alignment_case{"many_rounds", 128, 128, 6, 0.03, false, 12, 1}),
    [](const testing::TestParamInfo<alignment_case>& param) { return std::string(param.param.name); });

// `count` points at equal arc lengths round `vertices` (closed).
ring resampled(const std::vector<cplx>& vertices, std::size_t count) {
    // Running arc length: at[j] is the way from vertex 0 to vertex j, and the extra last entry
    // adds the closing edge, so at.back() is the whole perimeter. For a unit square it holds 0, 1,
    // 2, 3, 4.
    std::vector<double> at(vertices.size() + 1, 0.0);
    for (std::size_t j = 0; j < vertices.size(); ++j)
        at[j + 1] = at[j] + std::abs(vertices[(j + 1) % vertices.size()] - vertices[j]);
    ring out;
    // Kept from one point to the next: the arc length sought grows with k, so one sweep over the
    // edges serves all the points.
    std::size_t edge = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Stays below the perimeter because k < count, so the loop below stops at the closing edge
        // at the latest and the first point is not repeated at the end. On a unit square with
        // count 8, k = 2 gives s = 1: edge 0 is kept with u = 1, which is vertex 1; k = 3 gives s
        // = 1.5, the middle of edge 1.
        const double s = at.back() * static_cast<double>(k) / static_cast<double>(count);
        while (at[edge + 1] < s) ++edge;
        // Any edge the loop moves on to has at[edge] < s <= at[edge + 1], hence a length above
        // zero. The first edge is taken at s = 0 without that check, so the first two vertices
        // must differ or this divides zero by zero.
        const double u = (s - at[edge]) / (at[edge + 1] - at[edge]);
        const cplx p = vertices[edge] + u * (vertices[(edge + 1) % vertices.size()] - vertices[edge]);
        out.emplace_back(static_cast<float>(p.real()), static_cast<float>(p.imag()));
    }
    return out;
}

// A lumpy outline of 512 vertices, and the same with the arc from `from`
// to `from + share` (of the turn) cut away and closed by its chord.
std::vector<cplx> lumpy_vertices(double from, double share) {
    std::vector<cplx> out;
    for (int j = 0; j < 512; ++j) {
        const double t = 2 * pi * j / 512.0;
        const double turned = t - 2 * pi * from;
        // Brings the angle past the cut's start into one turn from 0, so that a cut may run across
        // t = 0. With `from` 0.7 and t = 0, turned is -1.4 pi, the floor is -1 and wrapped is 0.6
        // pi.
        const double wrapped = turned - 2 * pi * std::floor(turned / (2 * pi));
        // Both ends are strict, so a vertex exactly on an end of the cut stays. With `from` 0.1
        // and share 0.2 the vertices 52 to 153 go, 102 of the 512, and the edge from 51 to 154
        // becomes the chord. A share of 0 cuts nothing.
        if (share > 0 && wrapped > 0 && wrapped < 2 * pi * share) continue;
        // Three lobes and five have no common symmetry, and the sine rules out a mirror axis: no
        // turn short of a full one lays the outline on itself. The refinement tests need this, as
        // they expect one particular ratio back.
        const double r = 1 + 0.25 * std::cos(3 * t) + 0.1 * std::sin(5 * t);
        out.emplace_back(r * std::cos(t), r * std::sin(t));
    }
    return out;
}

// The cut's start is a share of the turn, as in lumpy_vertices; its length is fixed at 0.2 in the
// test.
struct refinement_case {
    const char* name;
    double cut_from;
    double turned;  // the starting rotation's error, radians
    double scaled;  // and its scale's
    std::size_t stride;
};

class refinement : public testing::TestWithParam<refinement_case> {};

TEST_P(refinement, brings_a_cut_candidate_started_off_place_onto_its_map_outline) {
    const refinement_case& c = GetParam();
    const ring map = resampled(lumpy_vertices(0, 0), 128);
    // Cut from the same outline in the same frame, so the right ratio is 1 and the errors come
    // from the start alone. The chord changes the perimeter, so equal arc steps land elsewhere and
    // point k of one ring does not in general match point k of the other.
    const ring candidate = resampled(lumpy_vertices(c.cut_from, 0.2), 128);
    const fdmatch::ring_alignment first =
        fdmatch::align_rings(candidate, map, std::polar(c.scaled, c.turned), false, fdmatch::ALIGNMENT_ROUNDS, c.stride);
    const fdmatch::ring_alignment refined =
        fdmatch::refine_alignment(candidate, map, first.ratio, first.shift, false, fdmatch::REFINE_ROUNDS, c.stride);
    // The cut leaves the arc and its chord apart; the rest lies on the map
    // outline once the candidate is in place.
    EXPECT_LT(refined.distance, 0.6 * first.distance);
    // A ratio off by 0.02 is about 0.02 radians or two percent of scale. The nearest start in the
    // table, turned by 0.25 at the right scale, is about 0.25 away from 1, so the error must
    // shrink more than tenfold.
    EXPECT_LT(std::abs(refined.ratio - cplx(1, 0)), 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    cuts, refinement,
    testing::Values(refinement_case{"turned", 0.1, 0.25, 1.0, 1},
                    refinement_case{"turned_and_shrunk", 0.4, 0.3, 0.85, 1},
                    refinement_case{"turned_and_grown", 0.7, -0.2, 1.15, 1},
                    refinement_case{"on_every_fourth_point", 0.1, 0.25, 1.0, 4},
                    refinement_case{"shrunk_on_every_fourth_point", 0.4, 0.3, 0.85, 4}),
    [](const testing::TestParamInfo<refinement_case>& param) { return std::string(param.param.name); });

// Shares its suite name with the parameterised tests without a clash, since those are registered
// under the prefix cuts/.
TEST(refinement, leaves_a_converged_alignment_as_the_rounds_measured_it) {
    const ring map = resampled(lumpy_vertices(0, 0), 128);
    // The map itself, turned and scaled; the start below is the exact inverse, 1 / 1.7 and -0.4,
    // so what is left to fit is little more than float rounding.
    const ring candidate = carried(map, std::polar(1.7, 0.4), cplx(0, 0));
    const fdmatch::ring_alignment first =
        fdmatch::align_rings(candidate, map, std::polar(1 / 1.7, -0.4), false);
    const fdmatch::ring_alignment refined =
        fdmatch::refine_alignment(candidate, map, first.ratio, first.shift, false);
    // Bits and not a tolerance: a fresh fit just as good could still differ in its last digits,
    // and that would count as having changed the alignment.
    EXPECT_TRUE(same_bits(refined.distance, first.distance));
    EXPECT_TRUE(same_bits(refined.ratio.real(), first.ratio.real()));
    EXPECT_TRUE(same_bits(refined.shift.imag(), first.shift.imag()));
}

namespace closest_search {

using fdmatch::lane_width;

// A closed ring of `vertices` corners, each side cut into `per_side`
// equal segments: corners where two segments end at one point, and so
// points whose closest point the two reach alike.
std::vector<cplx> polygon_samples(const std::vector<cplx>& vertices, int per_side) {
    // Each side gives its first corner and leaves its last to the next side, so no corner comes
    // twice. Four corners at 32 a side make 128 points, and k = 0 yields the corner exactly as
    // given.
    std::vector<cplx> out;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        const cplx a = vertices[v], b = vertices[(v + 1) % vertices.size()];
        for (int k = 0; k < per_side; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / per_side));
    }
    return out;
}

struct closest_case {
    const char* name;
    std::vector<cplx> ring;
    std::vector<cplx> points;
};

std::vector<cplx> lumpy_points(std::mt19937& random, std::size_t count, double noise, double scale) {
    std::vector<cplx> out;
    for (const auto& p : lumpy(random, count, 3, 0.3, noise)) out.emplace_back(scale * p.real(), scale * p.imag());
    return out;
}

std::vector<closest_case> closest_cases() {
    // One generator feeds all the cases, in the order written: `repeated` and `odd` first, then
    // the table from top to bottom. Putting a new random case in the middle changes the rings and
    // points of those after it.
    std::mt19937 random(5);
    const std::vector<cplx> rectangle = polygon_samples({{-0.8, -0.45}, {0.8, -0.45}, {0.8, 0.45}, {-0.8, 0.45}}, 32);
    std::vector<cplx> on_rectangle = rectangle;  // every vertex exactly: ties at each corner
    // A larger rectangle round the first. Near its corners the closest point is the inner corner
    // itself, as (-0.9, -0.5) has (-0.8, -0.45), so these points tie between two segments without
    // lying on the ring.
    for (const cplx& p : polygon_samples({{-0.9, -0.5}, {0.9, -0.5}, {0.9, 0.5}, {-0.9, 0.5}}, 40))
        on_rectangle.push_back(p);
    std::vector<cplx> repeated = lumpy_points(random, 40, 0.0, 1.0);
    // Three more copies before the point itself make four equal points in a row, and so three
    // segments whose two ends coincide, where a division by the squared length would be by zero.
    repeated.insert(repeated.begin() + 10, 3, repeated[10]);  // segments of no length
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<cplx> odd = lumpy_points(random, 64, 0.02, 1.0);
    // Put in after the seventh point, so that ordinary points come both before and after them.
    // Squaring 1e300 overflows to infinity, so that point tests distances that are not finite
    // although its coordinates are.
    odd.insert(odd.begin() + 7, {cplx(nan, 0), cplx(0.3, inf), cplx(1e300, -1e300), cplx(0, 0)});
    return {{"lumpy_ring_of_the_catalogue_size", lumpy_points(random, 128, 0.0, 1.0), lumpy_points(random, 128, 0.03, 1.1)},
            {"rectangle_and_points_on_its_corners", rectangle, on_rectangle},
            {"ring_shorter_than_a_block", lumpy_points(random, 5, 0.0, 1.0), lumpy_points(random, 30, 0.1, 1.0)},
            {"ring_of_two_points", {cplx(-1, 0), cplx(1, 0)}, lumpy_points(random, 20, 0.1, 1.0)},
            {"ring_of_one_point", {cplx(0.25, -0.5)}, lumpy_points(random, 9, 0.1, 1.0)},
            {"last_block_part_full", lumpy_points(random, 131, 0.0, 1.0), lumpy_points(random, 97, 0.05, 0.7)},
            {"more_blocks_than_a_word_of_bits", lumpy_points(random, 700, 0.0, 1.0), lumpy_points(random, 300, 0.02, 1.0)},
            {"segments_of_no_length", repeated, lumpy_points(random, 50, 0.05, 1.0)},
            {"points_far_off_and_not_numbers", lumpy_points(random, 64, 0.0, 1.0), odd}};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// closest_case. Without it a failure would print the struct's raw bytes.
void PrintTo(const closest_case& c, std::ostream* out) { *out << c.name; }

class closest_points_against_literal : public testing::TestWithParam<closest_case> {};

// The plain search runs once for each point and sets the expected answers; every lane width this
// machine runs must then repeat them from three beginnings: no guess, a right guess and a random
// one.
TEST_P(closest_points_against_literal, finds_the_segment_the_plain_search_finds_in_every_lane_width) {
    const closest_case& c = GetParam();
    literal_alignment::ring_blocks blocks;
    literal_alignment::bound_blocks(c.ring, blocks);
    std::vector<literal_alignment::closest> expected;
    std::size_t hint = 0;
    for (const cplx& p : c.points) expected.push_back(literal_alignment::closest_on_ring(p, c.ring, blocks, hint));
    fdmatch::ring_segments segments;
    segments.assign(c.ring);
    for (lane_width width : {lane_width::one, lane_width::two, lane_width::four}) {
        // A width the machine does not run is passed over without failing, so a pass here speaks
        // just for the widths that ran.
        if (!fdmatch::runs_lane_width(width)) continue;
        std::vector<fdmatch::closest_point> found(c.points.size());
        fdmatch::closest_points(segments, c.points.data(), c.points.size(), false, found.data(), width);
        // Searches started from guesses, good (what this search found)
        // and bad (segments anywhere), find the same.
        std::vector<fdmatch::closest_point> again = found, misled = found;
        std::mt19937 random(9);
        // Up to 19 past the last segment: for a ring of 5 the guesses run from 0 to 24. The search
        // must therefore accept a guess that names no segment.
        for (fdmatch::closest_point& c_ : misled) c_.segment = random() % (c.ring.size() + 20);
        // The output array doubles as the input here: with `true` the segments already in it are
        // the guesses, and the results replace them.
        fdmatch::closest_points(segments, c.points.data(), c.points.size(), true, again.data(), width);
        fdmatch::closest_points(segments, c.points.data(), c.points.size(), true, misled.data(), width);
        for (const auto* run : {&found, &again, &misled})
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                const fdmatch::closest_point& f = (*run)[i];
                // On a tie the distance alone would not tell two segments apart, so the segment is
                // compared too: the fast search must settle ties the way the plain one does.
                EXPECT_EQ(f.segment, expected[i].segment) << static_cast<int>(width) << " " << i;
                EXPECT_TRUE(same_bits(f.along, expected[i].along)) << static_cast<int>(width) << " " << i;
                EXPECT_TRUE(same_bits(f.distance, expected[i].distance)) << static_cast<int>(width) << " " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(rings, closest_points_against_literal, testing::ValuesIn(closest_cases()),
                         [](const testing::TestParamInfo<closest_case>& param) { return std::string(param.param.name); });

// Rectangles sampled as the catalogue samples them, aligned as the
// same-frame search aligns them: many closest points on a corner, reached
// alike from the segments either side.
TEST(alignment_against_literal, gives_the_same_bits_on_near_identical_rectangles) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    // Width and height are half sides, as the rectangle is centred on the origin. The noise is
    // drawn even when its factor is 0, so noisy and plain trials use up the same number of random
    // values.
    const auto rectangle = [&](double width, double height, double noise) {
        ring out;
        for (const cplx& p : polygon_samples({{-width, -height}, {width, -height}, {width, height}, {-width, height}}, 32))
            out.emplace_back(static_cast<float>(p.real() + noise * unit(random)),
                             static_cast<float>(p.imag() + noise * unit(random)));
        return out;
    };
    for (int trial = 0; trial < 30; ++trial) {
        const ring map = rectangle(0.8, 0.45, 0.0);
        // Each half side is off by up to 0.02, and every third trial has no noise, which keeps its
        // sides straight.
        const ring candidate = rectangle(0.8 + 0.02 * unit(random), 0.45 + 0.02 * unit(random), trial % 3 == 0 ? 0.0 : 0.01);
        const cplx start = std::polar(1 + 0.02 * unit(random), 0.03 * unit(random));
        for (std::size_t stride : {1u, 2u}) {
            // Stride 2 runs with no rounds after the starting fit, the same pairing as the
            // coarse_stride row above.
            const int rounds = stride == 1 ? fdmatch::ALIGNMENT_ROUNDS : 0;
            const fdmatch::ring_alignment fast = fdmatch::align_rings(candidate, map, start, false, rounds, stride);
            const fdmatch::ring_alignment literal =
                literal_alignment::align_rings(candidate, map, start, false, rounds, stride);
            expect_same_alignment(fast, literal, trial);
        }
    }
}

}  // namespace closest_search

}  // namespace
