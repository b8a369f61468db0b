// Degrees and radians.
#include "tools/angle_conversion.h"

#include <gtest/gtest.h>

using namespace fdmatch;

namespace {

constexpr double pi = 3.141592653589793;

TEST(angle_conversion, half_a_turn_is_pi_exactly) { EXPECT_EQ(deg_to_radian(180.0), pi); }

// The radians of each angle with the product by pi rounded before the
// division by 180, worked out apart from the code in exact rational
// arithmetic. At 12345.678 degrees dividing first would give ...fa4f instead.
TEST(angle_conversion, multiplies_first_and_divides_second) {
    const struct {
        double degrees;
        double radians;
    } cases[] = {
        {30.0, 0x1.0c152382d7365p-1},      {-45.0, -0x1.921fb54442d18p-1},
        {90.0, 0x1.921fb54442d18p+0},      {1e-3, 0x1.24d1521193474p-16},
        {12345.678, 0x1.aef209998fa4ep+7},
    };
    for (const auto& c : cases) EXPECT_EQ(deg_to_radian(c.degrees), c.radians) << c.degrees;
}

}  // namespace
