// The vector cosines and sines against std::cos and std::sin, bit for bit:
// arguments at and beside every boundary where the library's branches
// part, the special values, random sweeps of every branch's range, and the
// harmonic phases n * deltat0 as the pair fit takes them.
#include "estimate/harmonic_phases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace fdmatch {
namespace {

// Called through pointers the compiler can't see through, so that each is
// the library's own cos or sin, not a sincos the two calls were merged into.
double (*volatile library_cos)(double) = [](double x) { return std::cos(x); };
double (*volatile library_sin)(double) = [](double x) { return std::sin(x); };

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every lane of four arguments against the library, argument by argument;
// the number of lanes whose cosine or sine differs.
int lanes_differing(const double (&x)[4]) {
    double c[4], s[4];
    cos_sin_of_four(x, c, s);
    int differing = 0;
    for (int l = 0; l < 4; ++l) {
        const bool same = bits_of(c[l]) == bits_of(library_cos(x[l])) &&
                          bits_of(s[l]) == bits_of(library_sin(x[l]));
        if (!same) {
            ADD_FAILURE() << "x = " << std::hexfloat << x[l] << ": cos " << c[l] << " against "
                          << library_cos(x[l]) << ", sin " << s[l] << " against "
                          << library_sin(x[l]);
            ++differing;
        }
    }
    return differing;
}

const double infinity = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The boundaries of the branches (2^-27, 0.855469, 2.426265, 105414350 in
// magnitude), the edges of the short polynomial (0.126), multiples of
// pi/2 and the special values.
const double edge_arguments[] = {
    0.0, -0.0, infinity, -infinity, nan, -nan, 5e-324, 0x1p-1022, 0x1p-27, -0x1p-27,
    0x1.fffffffffffffp-28, 0.126, 0.12599999999999997, -0.126, 0x1.b6p-1, 0x1.b5fffffffffffp-1,
    -0x1.b6p-1, 0x1.368fdp1, 0x1.368fcffffffffp1, -0x1.368fdp1, 0x1.921fbp26,
    0x1.921faffffffffp26, -0x1.921fbp26, 1e300, -1e300, 1.5707963267948966, -1.5707963267948966,
    3.141592653589793, 4.71238898038469, 6.283185307179586, 0.78539816339744828,
    2.356194490192345, 402.12385965949352, -402.12385965949352,
};

TEST(harmonic_phases, every_branch_edge_and_its_neighbours_give_the_library_bits) {
    std::vector<double> arguments;
    for (double e : edge_arguments) {
        arguments.push_back(e);
        arguments.push_back(std::nextafter(e, infinity));
        arguments.push_back(std::nextafter(e, -infinity));
    }
    // Each argument in every lane, beside neighbours of other branches.
    const std::size_t count = arguments.size();
    int differing = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (int lane = 0; lane < 4; ++lane) {
            double x[4];
            for (int l = 0; l < 4; ++l) x[l] = arguments[(i + static_cast<std::size_t>(l * 7)) % count];
            x[lane] = arguments[i];
            differing += lanes_differing(x);
        }
    EXPECT_EQ(differing, 0);
}

struct sweep_range {
    const char* name;
    double low, high;
};

class harmonic_phases_sweep : public testing::TestWithParam<sweep_range> {};

TEST_P(harmonic_phases_sweep, random_arguments_give_the_library_bits) {
    const sweep_range r = GetParam();
    std::mt19937_64 random(20261226);
    std::uniform_real_distribution<double> magnitude(r.low, r.high);
    std::bernoulli_distribution negative(0.5);
    int differing = 0;
    for (int i = 0; i < 200000 && differing < 8; ++i) {
        double x[4];
        for (double& v : x) v = negative(random) ? -magnitude(random) : magnitude(random);
        differing += lanes_differing(x);
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    branch_ranges, harmonic_phases_sweep,
    testing::Values(sweep_range{"tiny", 0, 0x1p-27}, sweep_range{"short_polynomial", 0x1p-27, 0.126},
                    sweep_range{"own_rest", 0.126, 0x1.b6p-1},
                    sweep_range{"from_half_pi", 0x1.b6p-1, 0x1.368fdp1},
                    sweep_range{"first_turns", 0x1.368fdp1, 7},
                    sweep_range{"harmonic_phases", 7, 410},
                    sweep_range{"far", 410, 0x1.921fbp26},
                    sweep_range{"beyond_one_multiple", 0x1.921fbp26, 1e12}),
    [](const testing::TestParamInfo<sweep_range>& range) { return std::string(range.param.name); });

TEST(harmonic_phases, multiples_of_a_phase_shift_give_the_library_bits) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> shift(-3.2, 3.2);
    int differing = 0;
    for (int pair = 0; pair < 2000 && differing < 8; ++pair) {
        const double deltat0 = shift(random);
        for (int k = 0; k < 128; k += 4) {
            double x[4];
            for (int l = 0; l < 4; ++l) x[l] = (k + l + 1) * deltat0;
            differing += lanes_differing(x);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(harmonic_phases, many_at_once_equal_four_at_a_time_for_every_tail) {
    for (int count = 0; count <= 9; ++count) {
        std::vector<double> x(static_cast<std::size_t>(count) + 1, 99.0);
        for (int i = 0; i < count; ++i) x[static_cast<std::size_t>(i)] = 1.7 * (i + 1) - 4.1;
        std::vector<double> c(x.size(), -7.0), s(x.size(), -7.0);
        cos_sin_of_many(x.data(), count, c.data(), s.data());
        for (int i = 0; i < count; ++i) {
            const double v = x[static_cast<std::size_t>(i)];
            EXPECT_EQ(bits_of(c[static_cast<std::size_t>(i)]), bits_of(library_cos(v))) << count;
            EXPECT_EQ(bits_of(s[static_cast<std::size_t>(i)]), bits_of(library_sin(v))) << count;
        }
        // Nothing is written beyond the count.
        EXPECT_EQ(c.back(), -7.0);
        EXPECT_EQ(s.back(), -7.0);
    }
}

}  // namespace
}  // namespace fdmatch
