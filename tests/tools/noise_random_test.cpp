// The noise generator: the C standard's portable example, each generator
// seeded with 1.
#include "tools/noise_random.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fdmatch;

namespace {

TEST(noise_random, first_draws_are_those_of_the_example_seeded_with_one) {
    // The first values the C standard's example gives for seed 1.
    noise_random noise;
    EXPECT_EQ(noise.state(), 1u);
    EXPECT_EQ(noise.noise_rand(), 16838);
    EXPECT_EQ(noise.noise_rand(), 5758);
    EXPECT_EQ(noise.noise_rand(), 10113);
}

TEST(noise_random, two_generators_draw_the_same_sequence) {
    noise_random first;
    noise_random second;
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(first.noise_rand(), second.noise_rand()) << i;
}

// The draws spread evenly over 0 to NOISE_RAND_MAX: each sixteenth of the
// range takes its share of 160000 draws within five standard deviations,
// and their mean is the range's middle within five of its own.
TEST(noise_random, draws_stay_in_range_and_spread_evenly_over_it) {
    constexpr int draws = 160000;
    constexpr int buckets = 16;
    int count[buckets] = {};
    double sum = 0;
    noise_random noise;
    for (int i = 0; i < draws; ++i) {
        const int r = noise.noise_rand();
        ASSERT_GE(r, 0) << i;
        ASSERT_LE(r, NOISE_RAND_MAX) << i;
        ++count[r / ((NOISE_RAND_MAX + 1) / buckets)];
        sum += r;
    }
    const double share = double(draws) / buckets;
    const double bucket_sd = std::sqrt(draws * (1.0 / buckets) * (1 - 1.0 / buckets));
    for (int b = 0; b < buckets; ++b) EXPECT_NEAR(count[b], share, 5 * bucket_sd) << "sixteenth " << b;
    const double middle = NOISE_RAND_MAX / 2.0;
    const double mean_sd = (NOISE_RAND_MAX + 1) / std::sqrt(12.0) / std::sqrt(double(draws));
    EXPECT_NEAR(sum / draws, middle, 5 * mean_sd);
}

// Consecutive draws are not tied to one another: their correlation is
// within five standard errors of 0.
TEST(noise_random, consecutive_draws_are_uncorrelated) {
    constexpr int draws = 100000;
    noise_random noise;
    double previous = noise.noise_rand();
    double sum_x = 0, sum_y = 0, sum_xx = 0, sum_yy = 0, sum_xy = 0;
    for (int i = 0; i < draws; ++i) {
        const double next = noise.noise_rand();
        sum_x += previous;
        sum_y += next;
        sum_xx += previous * previous;
        sum_yy += next * next;
        sum_xy += previous * next;
        previous = next;
    }
    const double n = draws;
    const double covariance = sum_xy / n - (sum_x / n) * (sum_y / n);
    const double correlation = covariance / std::sqrt((sum_xx / n - (sum_x / n) * (sum_x / n)) *
                                                      (sum_yy / n - (sum_y / n) * (sum_y / n)));
    EXPECT_NEAR(correlation, 0.0, 5 / std::sqrt(n));
}

}  // namespace
