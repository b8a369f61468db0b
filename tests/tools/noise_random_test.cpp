// The noise generator: the C standard's portable example, each generator
// seeded with 1.
#include "tools/noise_random.h"

#include <gtest/gtest.h>

using namespace fdmatch;

namespace {

// The example as the standard writes it, with its own state.
struct reference_generator {
    unsigned long next = 1;
    int draw() {
        next = next * 1103515245 + 12345;
        return static_cast<int>(static_cast<unsigned>(next / 65536) % 32768);
    }
};

TEST(noise_random, first_draws_are_those_of_the_example_seeded_with_one) {
    // The first values of the sequence, worked out from the recurrence.
    noise_random noise;
    EXPECT_EQ(noise.state(), 1u);
    EXPECT_EQ(noise.noise_rand(), 16838);
    EXPECT_EQ(noise.noise_rand(), 5758);
    EXPECT_EQ(noise.noise_rand(), 10113);
}

TEST(noise_random, follows_the_reference_and_stays_in_0_to_32767) {
    noise_random noise;
    reference_generator reference;
    for (int i = 0; i < 100000; ++i) {
        const int r = noise.noise_rand();
        ASSERT_EQ(r, reference.draw()) << i;
        ASSERT_GE(r, 0);
        ASSERT_LE(r, NOISE_RAND_MAX);
    }
}

}  // namespace
