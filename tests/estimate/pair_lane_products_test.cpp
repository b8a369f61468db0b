// Pairs side by side against the literal twin's design matrix of each pair
// alone, transposed and multiplied the plain way: every lane has the plain
// bits, at every width this build and processor run (plain doubles, two
// lanes, four), for one to four pairs, at every harmonic count, and where
// products overflow, underflow or meet signed zeros.
#include "estimate/pair_lane_products.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/double_bits.h"
#include "plain_normal_products.h"

using namespace fdmatch;

namespace {

struct width_case {
    const char* name;
    lane_width width;
};

const width_case widths[] = {
    {"plain doubles", lane_width::one}, {"two lanes", lane_width::two}, {"four lanes", lane_width::four}};

// Lanes 0 .. lanes - 1 of the candidate `can` against maps[lane] at p[lane].
void expect_plain_bits_in_every_lane(const test_harmonics& can, const test_harmonics (&maps)[PAIR_LANES],
                                     int lanes, int cnt, const similarity_parameters (&p)[PAIR_LANES],
                                     plain_products& plain) {
    const double *aa[PAIR_LANES], *bb[PAIR_LANES], *cc[PAIR_LANES], *dd[PAIR_LANES];
    for (int lane = 0; lane < lanes; ++lane) {
        aa[lane] = maps[lane].a.data();
        bb[lane] = maps[lane].b.data();
        cc[lane] = maps[lane].c.data();
        dd[lane] = maps[lane].d.data();
    }
    lane_observations obs;
    interleave_observations(aa, bb, cc, dd, lanes, cnt, obs);
    for (const width_case& w : widths) {
        if (!runs_lane_width(w.width)) continue;
        SCOPED_TRACE(w.name);
        normal_sums sums[PAIR_LANES];
        design_normal_products_of_pairs(can.a.data(), can.b.data(), can.c.data(), can.d.data(),
                                        obs, cnt, p, sums, w.width);
        for (int lane = 0; lane < lanes; ++lane) {
            SCOPED_TRACE(::testing::Message() << "lane " << lane);
            plain.make(can, maps[lane], cnt, p[lane]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(same_bits(sums[lane].at_b[i], plain.at_b[i][0])) << "A^T b " << i;
                for (int j = 0; j < 3; ++j)
                    EXPECT_TRUE(same_bits(sums[lane].at_a[i][j], plain.at_a[i][j]))
                        << "A^T A " << i << j;
            }
            EXPECT_TRUE(same_bits(sums[lane].a00, plain.design[0][0]));
            EXPECT_TRUE(same_bits(sums[lane].a10, plain.design[1][0]));
        }
    }
}

TEST(pair_lane_products, every_lane_has_the_bits_of_its_pair_alone) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    std::uniform_real_distribution<double> scale(-3.0, 3.0);
    plain_products plain(LANE_HARMONICS);
    for (int lanes = 1; lanes <= PAIR_LANES; ++lanes)
        for (int cnt = 1; cnt <= LANE_HARMONICS; cnt += lanes == 4 ? 1 : 9) {
            SCOPED_TRACE(::testing::Message() << lanes << " pairs, " << cnt << " harmonics");
            const test_harmonics can = random_harmonics(rng, cnt % 3 == 0 ? 1e-3 : 50.0, LANE_HARMONICS);
            test_harmonics maps[PAIR_LANES];
            similarity_parameters p[PAIR_LANES];
            for (int lane = 0; lane < PAIR_LANES; ++lane) {
                maps[lane] = random_harmonics(rng, 80.0, LANE_HARMONICS);
                p[lane] = {cnt % 11 == lane ? 0.0 : scale(rng), angle(rng), angle(rng)};
            }
            expect_plain_bits_in_every_lane(can, maps, lanes, cnt, p, plain);
        }
}

// Each lane at its own extreme beside ordinary ones: signed zeros, products
// that overflow to infinity or underflow, whole turns.
TEST(pair_lane_products, keeps_the_plain_bits_at_zeros_overflow_and_underflow) {
    struct extreme {
        double size, s, theta, delta;
    };
    const extreme cases[] = {
        {10.0, 0.0, 0.0, 0.0},         {10.0, -0.0, 1.0, -0.0},
        {1e154, 1e10, 0.7, 2.1},       {1e-160, 1e-10, -2.2, 0.4},
        {5.0, 1.5, 6.283185307179586, -12.566370614359172},
    };
    std::mt19937 rng(9);
    plain_products plain(LANE_HARMONICS);
    for (const extreme& e : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << e.size << ", scale " << e.s);
        test_harmonics can = random_harmonics(rng, e.size, LANE_HARMONICS);
        can.a[2] = -0.0;
        can.d[5] = 0.0;
        test_harmonics maps[PAIR_LANES];
        similarity_parameters p[PAIR_LANES];
        for (int lane = 0; lane < PAIR_LANES; ++lane) {
            maps[lane] = random_harmonics(rng, lane == 1 ? 1.0 : e.size, LANE_HARMONICS);
            p[lane] = lane == 2 ? similarity_parameters{1.0, 0.3, -0.8}
                                : similarity_parameters{e.s, e.theta, e.delta * (lane + 1)};
        }
        expect_plain_bits_in_every_lane(can, maps, PAIR_LANES, 37, p, plain);
    }
}

}  // namespace
