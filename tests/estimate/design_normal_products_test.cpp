// The fused design matrix and normal products against the literal twin's
// matrix, transposed and multiplied the plain way: the same bits on two
// lanes and on four, for every harmonic count around the lane and block
// sizes.
#include "estimate/design_normal_products.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/double_bits.h"
#include "plain_normal_products.h"

using namespace fdmatch;

namespace {

// Runs the fused routine and a plain reference on the same harmonics and parameters and compares
// the results as bit patterns, so even a differing sign of zero fails. Both tests go through
// expect_plain_bits, one with random input at each count, the other with extreme magnitudes at one
// count. A single plain_products, built for MAX_HARMONICS, is refilled for each comparison, so a
// count must not exceed that limit.
constexpr int MAX_HARMONICS = 140;

void expect_plain_bits(const test_harmonics& can, const test_harmonics& map, int cnt,
                       const similarity_parameters& p, lane_width width, plain_products& plain) {
    // The reference has to be made first, since the comparisons below read its members.
    plain.make(can, map, cnt, p);

    normal_sums fused;
    design_normal_products(can.a.data(), can.b.data(), can.c.data(), can.d.data(), map.a.data(),
                           map.b.data(), map.c.data(), map.d.data(), cnt, p, fused, width);
    // All nine entries of A^T A are compared, both triangles included, so a value mirrored across
    // the diagonal must still have the plain bits. The plain A^T b is a one-column matrix, hence
    // its second index 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same_bits(fused.at_b[i], plain.at_b[i][0])) << "A^T b " << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(same_bits(fused.at_a[i][j], plain.at_a[i][j])) << "A^T A " << i << j;
    }
    // These two are single entries of the design matrix, the first column's top two rows, which
    // the sums above would not show by themselves.
    EXPECT_TRUE(same_bits(fused.a00, plain.design[0][0]));
    EXPECT_TRUE(same_bits(fused.a10, plain.design[1][0]));
}

struct width_case {
    const char* name;
    lane_width width;
};

const width_case widths[] = {{"two lanes", lane_width::two}, {"widest lanes", lane_width::widest}};

TEST(design_normal_products, gives_the_bits_of_the_plain_transpose_and_products_at_every_count) {
    // The fixed seed makes a failure repeatable. The generator runs on from one width to the next,
    // so the two widths see different data.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    std::uniform_real_distribution<double> scale(-3.0, 3.0);
    plain_products plain(MAX_HARMONICS);
    for (const width_case& w : widths) {
        SCOPED_TRACE(w.name);
        // Consecutive counts leave every possible remainder after full lanes or blocks.
        for (int cnt = 1; cnt <= MAX_HARMONICS; ++cnt) {
            SCOPED_TRACE(cnt);
            const test_harmonics can = random_harmonics(rng, cnt % 3 == 0 ? 1e-3 : 50.0, MAX_HARMONICS);
            const test_harmonics map = random_harmonics(rng, 80.0, MAX_HARMONICS);
            // Counts 11, 22 and so on up to 132 get scale zero and skip the scale draw. Braces
            // evaluate from left to right, so the order of the draws is fixed.
            const similarity_parameters p{cnt % 11 == 0 ? 0.0 : scale(rng), angle(rng), angle(rng)};
            expect_plain_bits(can, map, cnt, p, w.width, plain);
        }
    }
}

// Signed zeros, huge and tiny coefficients and parameters where the products
// overflow to infinity or underflow: the sums still have the plain bits.
TEST(design_normal_products, keeps_the_plain_bits_at_zeros_overflow_and_underflow) {
    struct extreme {
        const char* name;
        double size, s, theta, delta;
    };
    // In the overflowing case 1e154 * 1e10 is 1e164, whose square is beyond the largest double,
    // about 1.8e308. In the underflowing case 1e-160 * 1e-10 is 1e-170, whose square is below the
    // smallest subnormal, about 5e-324.
    const extreme cases[] = {
        {"zero parameters", 10.0, 0.0, 0.0, 0.0},
        {"negative zero scale", 10.0, -0.0, 1.0, -0.0},
        {"overflowing products", 1e154, 1e10, 0.7, 2.1},
        {"underflowing products", 1e-160, 1e-10, -2.2, 0.4},
        {"whole turns", 5.0, 1.5, 6.283185307179586, -12.566370614359172},
    };
    std::mt19937 rng(5);
    plain_products plain(MAX_HARMONICS);
    for (const width_case& w : widths)
        for (const extreme& e : cases) {
            SCOPED_TRACE(::testing::Message() << w.name << ", " << e.name);
            test_harmonics can = random_harmonics(rng, e.size, MAX_HARMONICS);
            const test_harmonics map = random_harmonics(rng, e.size, MAX_HARMONICS);
            // Zeros of both signs are planted at indices below the count of 37, so they take part
            // in the sums.
            can.a[2] = -0.0;
            can.d[5] = 0.0;
            // 37 is one more than a multiple of four, so neither two nor four divides it.
            expect_plain_bits(can, map, 37, similarity_parameters{e.s, e.theta, e.delta}, w.width,
                              plain);
        }
}

}  // namespace
