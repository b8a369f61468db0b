// The fused design matrix and normal products against the literal twin's
// matrix, transposed and multiplied the plain way: the same bits on two
// lanes and on four, for every harmonic count around the lane and block
// sizes.
#include "estimate/design_normal_products.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/double_bits.h"
#include "literal/literal_amatrix.h"
#include "matrix/matrix.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

constexpr int MAX_HARMONICS = 140;

struct plain_products {
    row_matrix design = dmatrix(0, 4 * MAX_HARMONICS, 0, 3);
    row_matrix observed = dmatrix(0, 4 * MAX_HARMONICS, 0, 1);
    row_matrix transposed = dmatrix(0, 3, 0, 4 * MAX_HARMONICS);
    row_matrix at_b = dmatrix(0, 3, 0, 1);
    row_matrix at_a = dmatrix(0, 3, 0, 3);
};

struct harmonics {
    std::vector<double> a, b, c, d;
};

harmonics random_harmonics(std::mt19937& rng, double size) {
    std::uniform_real_distribution<double> value(-size, size);
    harmonics h;
    for (auto* v : {&h.a, &h.b, &h.c, &h.d}) {
        v->resize(MAX_HARMONICS);
        for (double& x : *v) x = value(rng);
    }
    return h;
}

void expect_plain_bits(const harmonics& can, const harmonics& map, int cnt,
                       const similarity_parameters& p, lane_width width, plain_products& plain) {
    literal_amatrix(plain.design, can.a.data(), can.b.data(), can.c.data(), can.d.data(), cnt, p);
    for (int k = 0; k < cnt; ++k) {
        plain.observed[4 * k][0] = map.a[k];
        plain.observed[4 * k + 1][0] = map.b[k];
        plain.observed[4 * k + 2][0] = map.c[k];
        plain.observed[4 * k + 3][0] = map.d[k];
    }
    transpose(4 * cnt, 3, plain.design, plain.transposed);
    matrix_mult(3, 4 * cnt, 1, plain.transposed, plain.observed, plain.at_b);
    matrix_mult(3, 4 * cnt, 3, plain.transposed, plain.design, plain.at_a);

    normal_sums fused;
    design_normal_products(can.a.data(), can.b.data(), can.c.data(), can.d.data(), map.a.data(),
                           map.b.data(), map.c.data(), map.d.data(), cnt, p, fused, width);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same_bits(fused.at_b[i], plain.at_b[i][0])) << "A^T b " << i;
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(same_bits(fused.at_a[i][j], plain.at_a[i][j])) << "A^T A " << i << j;
    }
    EXPECT_TRUE(same_bits(fused.a00, plain.design[0][0]));
    EXPECT_TRUE(same_bits(fused.a10, plain.design[1][0]));
}

struct width_case {
    const char* name;
    lane_width width;
};

const width_case widths[] = {{"two lanes", lane_width::two}, {"widest lanes", lane_width::widest}};

TEST(design_normal_products, gives_the_bits_of_the_plain_transpose_and_products_at_every_count) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    std::uniform_real_distribution<double> scale(-3.0, 3.0);
    plain_products plain;
    for (const width_case& w : widths) {
        SCOPED_TRACE(w.name);
        for (int cnt = 1; cnt <= MAX_HARMONICS; ++cnt) {
            SCOPED_TRACE(cnt);
            const harmonics can = random_harmonics(rng, cnt % 3 == 0 ? 1e-3 : 50.0);
            const harmonics map = random_harmonics(rng, 80.0);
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
    const extreme cases[] = {
        {"zero parameters", 10.0, 0.0, 0.0, 0.0},
        {"negative zero scale", 10.0, -0.0, 1.0, -0.0},
        {"overflowing products", 1e154, 1e10, 0.7, 2.1},
        {"underflowing products", 1e-160, 1e-10, -2.2, 0.4},
        {"whole turns", 5.0, 1.5, 6.283185307179586, -12.566370614359172},
    };
    std::mt19937 rng(5);
    plain_products plain;
    for (const width_case& w : widths)
        for (const extreme& e : cases) {
            SCOPED_TRACE(::testing::Message() << w.name << ", " << e.name);
            harmonics can = random_harmonics(rng, e.size);
            const harmonics map = random_harmonics(rng, e.size);
            can.a[2] = -0.0;
            can.d[5] = 0.0;
            expect_plain_bits(can, map, 37, similarity_parameters{e.s, e.theta, e.delta}, w.width,
                              plain);
        }
}

}  // namespace
