// Integer vectors: the usable index range, and a failure that is not fatal.
#include "matrix/ivector.h"

#include <gtest/gtest.h>

#include "matrix/console_capture.h"

namespace {

// Checks the index range that ivector(nl, nh) gives: nl - 1 through nh can be written and read
// back, also when the range starts far from zero. A request that cannot be met yields an empty
// vector.
TEST(ivector, indexes_from_one_below_the_first_to_the_last_are_usable) {
    int_vector v = ivector(1, 3);
    ASSERT_FALSE(v.empty());
    for (long i = 0; i <= 3; ++i) v[i] = static_cast<int>(10 * i);
    for (long i = 0; i <= 3; ++i) EXPECT_EQ(v[i], 10 * i);
}

TEST(ivector, an_offset_range_addresses_its_own_indexes) {
    int_vector v = ivector(100, 102);
    ASSERT_FALSE(v.empty());
    // The slot below the first index counts as usable, so a range from 100 starts at 99.
    EXPECT_EQ(v.first_index(), 99);
    v[99] = 1;
    v[102] = 4;
    EXPECT_EQ(v[99] + v[102], 5);
}

TEST(ivector, reports_a_block_it_cannot_have_and_hands_back_an_empty_vector) {
    struct failing_case {
        const char* name;
        long nl, nh;
    };
    // With 4-byte ints the first request comes to about 2^60 bytes; in the second, nh lies below
    // nl.
    const failing_case cases[] = {
        {"larger_than_any_memory", 0, 1L << 58},
        {"range_running_backwards", 5, 2},
    };
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.name);
        console_capture out;
        int_vector v = ivector(c.nl, c.nh);
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(out.text(), "ivec alloc err");
    }
}

}  // namespace
