// The descriptor: what a degenerate ring gives, and what must not change it.
#include "catalog/shape_descriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using fdmatch::describe_outline;
using fdmatch::point2;
using fdmatch::shape_descriptor;

// A single coordinate with this value is enough to spoil a ring: the other two points of the
// not_a_number case are finite.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct degenerate_case {
    const char* name;
    std::vector<point2> points;
};

// An empty fixture, there only to carry the parameter. Each case's name becomes part of its test's
// name, so names must be unique and hold only letters, digits and underscores.
class degenerate_ring : public ::testing::TestWithParam<degenerate_case> {};

TEST_P(degenerate_ring, is_unusable_and_all_zero) {
    const shape_descriptor d = describe_outline(GetParam().points, 8);
    EXPECT_FALSE(d.usable);
    // The vector keeps its full length, two coefficients for each of the 8 harmonics asked for,
    // even when the ring is unusable.
    EXPECT_EQ(d.coefficients.size(), 16u);
    // Exact equality, with no tolerance: a NaN compares unequal to everything, so one leaking out
    // of a degenerate ring fails here.
    for (const auto& c : d.coefficients) EXPECT_EQ(c, std::complex<double>(0, 0));
    EXPECT_EQ(d.energy, 0);
    EXPECT_EQ(d.size, 0);
    EXPECT_TRUE(d.ring.empty());
}

INSTANTIATE_TEST_SUITE_P(
    rings, degenerate_ring,
    ::testing::Values(degenerate_case{"empty", {}},
                      degenerate_case{"one_point", {{1, 2}}},
                      degenerate_case{"one_point_repeated", {{1, 2}, {1, 2}, {1, 2}, {1, 2}}},
                      degenerate_case{"two_points", {{0, 0}, {1, 0}}},
                      degenerate_case{"two_points_back_and_forth", {{0, 0}, {1, 0}, {0, 0}, {1, 0}}},
                      degenerate_case{"closed_triangle_collapsed", {{0, 0}, {1, 1}, {0, 0}}},
                      degenerate_case{"not_a_number", {{0, 0}, {1, 0}, {nan, 1}}},
                      degenerate_case{"infinite", {{0, 0}, {1, 0}, {0, std::numeric_limits<double>::infinity()}}}),
    [](const ::testing::TestParamInfo<degenerate_case>& param) { return std::string(param.param.name); });

// The ring runs along a line and back, so it encloses no area, but its perimeter is 1 + 2 + 3 = 6.
// Being flat must not count as degenerate; having fewer than three distinct points does.
TEST(shape_descriptor, flat_ring_of_three_distinct_points_is_usable_and_finite) {
    const shape_descriptor d = describe_outline({{0, 0}, {1, 0}, {3, 0}}, 8);
    ASSERT_TRUE(d.usable);
    for (const auto& c : d.coefficients) {
        EXPECT_TRUE(std::isfinite(c.real()));
        EXPECT_TRUE(std::isfinite(c.imag()));
    }
    EXPECT_GT(d.energy, 0);
}

TEST(shape_descriptor, square_has_its_centre_and_root_mean_square_radius) {
    const shape_descriptor d = describe_outline({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 4);
    ASSERT_TRUE(d.usable);
    EXPECT_NEAR(d.centroid.x, 2, 1e-15);
    EXPECT_NEAR(d.centroid.y, 2, 1e-15);
    // Mean of x^2 + y^2 over the edges of the square of half side 1: 1 + 1/3.
    EXPECT_NEAR(d.size, std::sqrt(4.0 / 3.0), 1e-15);
    // The energy is bounded by 1, and the slack only allows for rounding.
    EXPECT_LE(d.energy, 1 + 1e-12);
    EXPECT_GT(d.energy, 0.99);  // a square is mostly its first harmonic
}

TEST(shape_descriptor, closing_repeat_and_points_along_an_edge_change_nothing) {
    const std::vector<point2> plain = {{0, 0}, {4, 0}, {4, 2}, {1, 3}};
    // The same outline as the plain ring: (1, 0), given twice, and (3, 0) lie on its first edge,
    // (4, 1.5) on the second, (2.5, 2.5) halfway along the third, and the last point repeats the
    // first. Both rings start at the same corner, so the coefficients can be compared one by one
    // without allowing for a shifted start.
    const std::vector<point2> busy = {{0, 0}, {1, 0}, {1, 0}, {3, 0}, {4, 0}, {4, 1.5},
                                      {4, 2}, {2.5, 2.5}, {1, 3}, {0, 0}};
    const shape_descriptor a = describe_outline(plain, 16);
    const shape_descriptor b = describe_outline(busy, 16);
    ASSERT_TRUE(a.usable && b.usable);
    for (std::size_t k = 0; k < a.coefficients.size(); ++k)
        EXPECT_NEAR(std::abs(a.coefficients[k] - b.coefficients[k]), 0, 1e-14) << k;
    EXPECT_NEAR(a.size, b.size, 1e-14);
}

TEST(shape_descriptor, ring_samples_lie_on_the_normalised_outline) {
    const shape_descriptor d = describe_outline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4);
    ASSERT_EQ(d.ring.size(), static_cast<std::size_t>(fdmatch::RING_SAMPLES));
    // The size is the root mean square radius, sqrt(4/3) or about 1.155 for this square of half
    // side 1, so half is about 0.866.
    const double half = 1 / d.size;  // half the side, normalised
    for (const auto& z : d.ring) {
        // The larger of |x| and |y| equals the half side at every point of an axis-aligned square
        // about the origin, corners included, so one comparison covers all four edges.
        const double edge = std::max(std::fabs(z.real()), std::fabs(z.imag()));
        EXPECT_NEAR(edge, half, 1e-6);
    }
    // Sampling starts at the ring's first point: the corner (0, 0) less the centre (1, 1) is (-1,
    // -1), which normalises to about (-0.866, -0.866).
    EXPECT_NEAR(d.ring[0].real(), -half, 1e-6);
    EXPECT_NEAR(d.ring[0].imag(), -half, 1e-6);
}

}  // namespace
