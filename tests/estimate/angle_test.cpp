// Reduction of fitted angles by steps of π.
#include "estimate/angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fdmatch;

namespace {

struct angle_case {
    double in;
    double out;
};

TEST(normalise_angle, reduces_by_steps_of_pi_and_keeps_values_within_two_pi) {
    const double two_pi = 6.283185307179586;
    const angle_case cases[] = {
        {7.0, 3.858407346410207},    {13.0, 3.5752220392306207}, {-7.0, -3.858407346410207},
        {6.3, 3.1584073464102067},   {4.0, 4.0},                 {two_pi, two_pi},
        {-two_pi, -two_pi},          {0.0, 0.0},                 {-0.0, -0.0},
    };
    for (const angle_case& c : cases) {
        const double got = normalise_angle(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
    }
}

TEST(normalise_angle, returns_infinities_and_nan_unchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(normalise_angle(inf), inf);
    EXPECT_EQ(normalise_angle(-inf), -inf);
    EXPECT_TRUE(std::isnan(normalise_angle(std::nan(""))));
    EXPECT_TRUE(std::signbit(normalise_angle(-std::nan(""))));
}

// Guards against a hang: a million steps of π or more would never be worth
// waiting for, and beyond 2^53 a step no longer changes the value at all.
TEST(normalise_angle, ends_promptly_for_huge_values_in_the_same_intervals) {
    const double pi = 3.141592653589793;
    for (double x : {1e7, 1e300, 1.7976931348623157e308, 123456789.0}) {
        const double up = normalise_angle(x);
        EXPECT_GT(up, pi) << x;
        EXPECT_LE(up, 2 * pi) << x;
        const double down = normalise_angle(-x);
        EXPECT_GE(down, -2 * pi) << x;
        EXPECT_LT(down, -pi) << x;
    }
}

TEST(normalise_angle, keeps_stepping_exactly_below_a_million_steps) {
    double stepped = 3000000.0;
    while (stepped > 6.283185307179586) stepped -= 3.141592653589793;
    EXPECT_EQ(normalise_angle(3000000.0), stepped);
}

}  // namespace
