// Perimeter resampling: the samples of figures worked out by hand, and the
// resampler against the literal restart-from-the-first-segment walk.
#include "contour/resample.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/sink_capture.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "literal/literal_resample.h"
#include "common/text_lines.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

// Checks the resampler, which replaces a polygon's points in place by 256 samples spaced evenly
// along its path. The first tests compare samples with positions worked out by hand, including
// paths that are open, of zero length or nearly empty, and one follows the trace output. The last
// two load the same points into two slots, run the resampler on one and the literal walk on the
// other, and compare the results bit for bit. Each test loads its polygons through set_points
// first, because the lists and the workspace keep what earlier tests left.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Scratch lists and the resampler's workspace, shared by the tests below;
// every test sets what it reads.
const std::unique_ptr<polylist_type> map_list = std::make_unique<polylist_type>();
// The references below are bound to what these pointers own, so the pointers have to be declared,
// and so initialised, before them.
const std::unique_ptr<polylist_type> can_list = std::make_unique<polylist_type>();
polylist_type& map_polygons = *map_list;
polylist_type& can_polygons = *can_list;
const std::unique_ptr<resample_workspace> work = std::make_unique<resample_workspace>();

// The polygon slots at and beyond `points.size()` hold NaN, so a sample
// built from a slot outside the polygon shows.
void set_points(poly_type& polygon, const std::vector<pt_type>& points) {
    // The NaN reaches slot 299, which covers the 256 slots that resampling fills and the longest
    // polygon written out by hand here, of 300 points.
    for (int i = 0; i < 300; ++i) polygon.points[i] = pt_type{nan_value, nan_value, nan_value, nan_value};
    for (std::size_t i = 0; i < points.size(); ++i) polygon.points[i] = points[i];
    polygon.num_points = static_cast<int>(points.size());
}

pt_type at(double x, double y) { return pt_type{x, y, 1.0, 0.0}; }

// The same slot on each call, so a second call in a test refers to the polygon of the first, not
// to a new one.
poly_type& scratch() { return map_polygons.list[0]; }

struct expected_sample {
    int index;
    double x;
    double y;
};

TEST(resample, square_of_side_10_is_sampled_every_0_15625_along_its_sides) {
    poly_type& square = scratch();
    set_points(square, {at(0, 0), at(10, 0), at(10, 10), at(0, 10), at(0, 0)});
    // Taken before resampling, which overwrites the corners that the length is measured from.
    EXPECT_EQ(path_length(square), 40.0);
    resample_polygon(square, *work);
    ASSERT_EQ(square.num_points, NUM_SAMPLES);

    // Sample 64 lies exactly at the first corner and is taken as the end of
    // the first side: the walk moves on only when strictly past a segment.
    const expected_sample expected[] = {
        {0, 0, 0},   {1, 0.15625, 0},  {64, 10, 0},  {65, 10, 0.15625}, {128, 10, 10},
        {192, 0, 10}, {254, 0, 0.3125}, {255, 0, 0},
    };
    for (const expected_sample& e : expected) {
        EXPECT_EQ(square.points[e.index].x, e.x) << "sample " << e.index;
        EXPECT_EQ(square.points[e.index].y, e.y) << "sample " << e.index;
    }
    // distance holds how far along the path a sample lies, not the gap to its neighbour.
    for (int j = 0; j < NUM_SAMPLES - 1; ++j)
        EXPECT_EQ(square.points[j].distance, j * 0.15625) << "sample " << j;
    // The last sample is not at 255 * 0.15625 = 39.84375 but at the full perimeter, so the gap
    // before it is two steps wide.
    EXPECT_EQ(square.points[255].distance, 40.0);
    EXPECT_EQ(square.points[0].z, 1.0);
    EXPECT_EQ(square.points[255].z, 1.0);
}

TEST(resample, two_point_segment_is_divided_into_256_equal_steps) {
    poly_type& segment = scratch();
    set_points(segment, {at(100, 50), at(612, 50)});
    resample_polygon(segment, *work);
    for (int j = 0; j < NUM_SAMPLES - 1; ++j) {
        // The length is 512, so a step is 2 and sample 254 is at x = 608.
        EXPECT_EQ(segment.points[j].x, 100.0 + 2 * j) << "sample " << j;
        EXPECT_EQ(segment.points[j].y, 50.0) << "sample " << j;
    }
    // The last sample is a copy of the first point even here, where the path ends at x = 612.
    EXPECT_EQ(segment.points[255].x, 100.0);
    EXPECT_EQ(segment.points[255].distance, 512.0);
}

TEST(resample, open_path_has_no_closing_segment_and_still_ends_at_its_first_point) {
    poly_type& path = scratch();
    set_points(path, {at(0, 0), at(10, 0), at(10, 10)});
    EXPECT_EQ(path_length(path), 20.0);
    resample_polygon(path, *work);
    // The step is 20 / 256 = 0.078125, and 128 steps make 10, exactly the corner.
    EXPECT_EQ(path.points[128].x, 10.0);
    EXPECT_EQ(path.points[128].y, 0.0);
    EXPECT_EQ(path.points[254].x, 10.0);
    // Sample 254 is two steps short of the end at (10, 10), since 256 steps would reach it.
    EXPECT_EQ(path.points[254].y, 10.0 - 2 * 0.078125);
    EXPECT_EQ(path.points[255].x, 0.0);
    EXPECT_EQ(path.points[255].y, 0.0);
    // The jump back to the first point adds nothing: the distance stays at the 20 of the two drawn
    // segments.
    EXPECT_EQ(path.points[255].distance, 20.0);
}

TEST(resample, polygon_of_coincident_points_gets_nan_between_its_end_samples) {
    poly_type& dot = scratch();
    set_points(dot, {at(3, 4), at(3, 4), at(3, 4)});
    resample_polygon(dot, *work);
    EXPECT_EQ(dot.points[0].x, 3.0);
    EXPECT_EQ(dot.points[255].y, 4.0);
    EXPECT_EQ(dot.points[255].distance, 0.0);
    // With a path of length 0 there is no segment to interpolate along, so the samples between
    // come out as NaN. The two end samples take the first point directly and keep its values.
    for (int j = 1; j < NUM_SAMPLES - 1; ++j) {
        EXPECT_TRUE(std::isnan(dot.points[j].x)) << "sample " << j;
        EXPECT_TRUE(std::isnan(dot.points[j].y)) << "sample " << j;
    }
}

// Regression: a polygon of fewer than two points was walked through the
// slots beyond its count, which hold whatever an earlier load left there.
TEST(resample, polygon_of_fewer_than_two_points_collapses_without_reading_beyond_its_count) {
    struct collapsed_case {
        const char* name;
        std::vector<pt_type> points;
        pt_type expected;
    };
    // A single point is repeated in every sample. With no point to repeat, the samples are zero
    // throughout, z included, where a real point has z = 1.
    const collapsed_case cases[] = {
        {"one point", {at(7, -2)}, pt_type{7, -2, 1.0, 0.0}},
        {"no point", {}, pt_type{0, 0, 0, 0}},
    };
    for (const collapsed_case& c : cases) {
        poly_type& polygon = scratch();
        // The slots past the count now hold NaN, so a sample taken from one of them would fail the
        // comparisons below.
        set_points(polygon, c.points);
        resample_polygon(polygon, *work);
        ASSERT_EQ(polygon.num_points, NUM_SAMPLES) << c.name;
        for (int j = 0; j < NUM_SAMPLES; ++j) {
            EXPECT_EQ(polygon.points[j].x, c.expected.x) << c.name << ", sample " << j;
            EXPECT_EQ(polygon.points[j].y, c.expected.y) << c.name << ", sample " << j;
            EXPECT_EQ(polygon.points[j].z, c.expected.z) << c.name << ", sample " << j;
            EXPECT_EQ(polygon.points[j].distance, 0.0) << c.name << ", sample " << j;
        }
    }
    poly_type& negative = scratch();
    set_points(negative, {});
    // A negative count is handled like an empty polygon: 256 samples, all zero.
    negative.num_points = -3;
    resample_polygon(negative, *work);
    EXPECT_EQ(negative.num_points, NUM_SAMPLES);
    EXPECT_EQ(negative.points[100].x, 0.0);
}

TEST(resample, points_beyond_the_256th_stay_in_storage) {
    std::vector<pt_type> points;
    for (int i = 0; i < 300; ++i) points.push_back(at(i, 0));
    poly_type& polygon = scratch();
    set_points(polygon, points);
    resample_polygon(polygon, *work);
    EXPECT_EQ(polygon.num_points, NUM_SAMPLES);
    // Only slots 0 to 255 are written, so the input points from 256 on can still be read although
    // num_points no longer counts them.
    EXPECT_EQ(polygon.points[256].x, 256.0);
    EXPECT_EQ(polygon.points[299].x, 299.0);
}

TEST(resample, the_trace_announces_each_resampled_polygon_and_lists_its_samples) {
    map_polygons.num_poly = 2;
    set_points(map_polygons.list[0], {at(0, 0), at(10, 0), at(10, 10), at(0, 10), at(0, 0)});
    set_points(map_polygons.list[1], {at(100, 50), at(612, 50)});
    can_polygons.num_poly = 1;
    set_points(can_polygons.list[0], {at(100, 50), at(612, 50)});

    // The lengths belong to the polygons as loaded, so they are checked before resampling replaces
    // the points.
    EXPECT_EQ(path_length(map_polygons.list[0]), 40.0);
    EXPECT_EQ(path_length(map_polygons.list[1]), 512.0);
    EXPECT_EQ(path_length(can_polygons.list[0]), 512.0);

    console_capture out;
    sink_capture listing(out.listings().outputfilex);
    auto resample_list = [&out](polylist_type& list) {
        for (int i = 0; i < list.num_poly; ++i) {
            // The trace lists the points it finds in the polygon, so resampling has to come first.
            resample_polygon(list.list[i], *work);
            out.trace()->resampled(list.list[i]);
        }
    };
    resample_list(map_polygons);
    // Read between the two lists, so the console holds just the lines of the two map polygons.
    EXPECT_EQ(out.text(), "number_of_sample points = 256  \nnumber_of_sample points = 256  \n");
    resample_list(can_polygons);
    const std::vector<std::string> listed = lines_of(listing.text());
    ASSERT_EQ(listed.size(), 3u * NUM_SAMPLES);
    EXPECT_EQ(listed[0], "0.000000 0.000000");
    EXPECT_EQ(listed[1], "0.156250 0.000000");
    EXPECT_EQ(listed[64], "10.000000 0.000000");
    EXPECT_EQ(listed[255], "0.000000 0.000000");
    EXPECT_EQ(listed[256], "100.000000 50.000000");
    EXPECT_EQ(listed[257], "102.000000 50.000000");
    EXPECT_EQ(listed[512], "100.000000 50.000000") << "the candidate list follows the map list";
    EXPECT_EQ(listed[766], "608.000000 50.000000");
}

// ---- the resampler against the literal walk ----

::testing::AssertionResult same_samples(const poly_type& fast, const poly_type& literal) {
    // Equal counts come first, since the loop below uses one count to index both polygons.
    if (fast.num_points != literal.num_points)
        return ::testing::AssertionFailure() << "point counts " << fast.num_points << " and " << literal.num_points;
    for (int j = 0; j < fast.num_points; ++j) {
        const pt_type& a = fast.points[j];
        const pt_type& b = literal.points[j];
        // Compared as bits because degenerate polygons give NaN samples, which == would report as
        // different even when both sides agree.
        if (bits_of(a.x) != bits_of(b.x) || bits_of(a.y) != bits_of(b.y) ||
            bits_of(a.z) != bits_of(b.z) || bits_of(a.distance) != bits_of(b.distance))
            return ::testing::AssertionFailure()
                   << "sample " << j << ": (" << a.x << ", " << a.y << ", " << a.z << ", "
                   << a.distance << ") against the literal (" << b.x << ", " << b.y << ", "
                   << b.z << ", " << b.distance << ")";
    }
    return ::testing::AssertionSuccess();
}

class polygon_generator {
public:
    explicit polygon_generator(std::uint32_t seed) : rng_(seed) {}

    // Random walks of many sizes; integer grids put sample targets exactly on
    // segment ends, repeated points make zero-length segments, and some paths
    // stay open.
    std::vector<pt_type> polygon() {
        // Of ten classes, two give 2 points, five give 3 to 60, two give 61 to 3000 and one gives
        // sizes up to MAX_POINTS.
        const int size_class = pick(0, 9);
        const int n = size_class < 2 ? 2 : size_class < 7 ? pick(3, 60) : size_class < 9 ? pick(61, 3000) : pick(3001, MAX_POINTS);
        const bool grid = pick(0, 2) == 0;
        const double scale = std::pow(10.0, pick(-3, 4));
        const double cx = pick(0, 4) == 0 ? 0.0 : uniform(-2000, 2000);
        const double cy = uniform(-2000, 2000);
        std::vector<pt_type> points;
        for (int i = 0; i < n; ++i) {
            // About one point in six repeats the one before; the test on i keeps back() off an
            // empty list.
            if (i > 0 && pick(0, 5) == 0) {
                points.push_back(points.back());
                continue;
            }
            double x = uniform(-1, 1) * scale;
            double y = uniform(-1, 1) * scale;
            // On a grid the offsets are whole numbers. At scale 1 they run from -4 to 4, but at
            // 0.1 x * 4 stays within 0.4 and rounds to 0, so the points all coincide.
            if (grid) {
                x = std::round(x * 4);
                y = std::round(y * 4);
            }
            points.push_back(pt_type{cx + x, cy + y, 1.0, 0.0});
        }
        // About two in three paths are closed. Two-point paths are left out, as closing one would
        // reduce it to a single position.
        if (n > 2 && pick(0, 2) != 0) points.back() = points.front();
        return points;
    }

private:
    // Both ends are included, so pick(0, 2) == 0 holds about one time in three.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
    std::mt19937 rng_;
};

TEST(resample, matches_the_literal_walk_on_random_polygons) {
    polygon_generator generator(2024);
    for (int k = 0; k < 400; ++k) {
        const std::vector<pt_type> points = generator.polygon();
        // Both routines work in place, so each needs its own copy of the points.
        set_points(map_polygons.list[0], points);
        set_points(map_polygons.list[1], points);
        resample_polygon(map_polygons.list[0], *work);
        literal_resample(map_polygons.list[1]);
        // Stops at the first mismatch; the seed is fixed, so polygon k is the same in a later run.
        ASSERT_TRUE(same_samples(map_polygons.list[0], map_polygons.list[1]))
            << "polygon " << k << " of " << points.size() << " points";
    }
}

TEST(resample, matches_the_literal_walk_on_degenerate_polygons) {
    const double inf = std::numeric_limits<double>::infinity();
    // A length of 129 of these smallest steps divided by 256 is about 0.504 and rounds up to 1
    // whole step. Sample 130 then already lies past the end of the path.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // In the last case doubles near 1e15 are 0.125 apart, while the spacing is only about 0.028,
    // so neighbouring samples often round to the same coordinate.
    const std::vector<std::vector<pt_type>> cases = {
        {at(0, 0), at(0, 0)},
        {at(1, 1), at(1, 1), at(1, 1), at(1, 1)},
        {at(0, 0), at(1, 0), at(1, 0), at(1, 0)},         // trailing zero-length segments
        {at(0, 0), at(0, 0), at(0, 0), at(5, 0)},         // leading zero-length segments
        {at(0, 0), at(tiny * 129, 0)},                    // spacing rounds up past the perimeter
        {at(0, 0), at(tiny * 129, 0), at(tiny * 129, 0)}, // ... then a last segment of length 0
        {at(0, 0), at(1e300, 0), at(1e300, 1e300)},
        {at(0, 0), at(inf, 0), at(0, 0)},
        {at(0, 0), at(nan_value, 0), at(1, 1)},
        {at(1e15, 1e15), at(1e15 + 1, 1e15), at(1e15 + 1, 1e15 + 3), at(1e15, 1e15)},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        set_points(map_polygons.list[0], cases[k]);
        set_points(map_polygons.list[1], cases[k]);
        resample_polygon(map_polygons.list[0], *work);
        literal_resample(map_polygons.list[1]);
        // Unlike the random test this one goes on after a mismatch, so each failing case is
        // reported.
        EXPECT_TRUE(same_samples(map_polygons.list[0], map_polygons.list[1])) << "case " << k;
    }
}

}  // namespace
