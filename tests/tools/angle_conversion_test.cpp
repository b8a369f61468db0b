// Degrees and radians.
#include "tools/angle_conversion.h"

#include <gtest/gtest.h>

using namespace fdmatch;

namespace {

constexpr double pi = 3.141592653589793;

TEST(angle_conversion, half_a_turn_is_pi_exactly) { EXPECT_EQ(deg_to_radian(180.0), pi); }

TEST(angle_conversion, multiplies_first_and_divides_second) {
    const double degrees[] = {30.0, -45.0, 90.0, 1e-3, 12345.678};
    for (const double d : degrees) {
        EXPECT_EQ(deg_to_radian(d), d * pi / 180.0) << d;
    }
}

}  // namespace
