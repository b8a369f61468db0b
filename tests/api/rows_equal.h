// Rows compared bit for bit: every field, NaNs and signs of zero included.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fdmatch/match.h"

namespace rows_equal {

// Copies the representation of a double into an integer so that == on the result compares bits: a
// NaN equals a NaN of the same bits, and 0.0 differs from -0.0. memcpy is the defined way to do
// this, where reading through a cast pointer would break the aliasing rules.
inline std::uint64_t bits(double v) {
    std::uint64_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// Indices and flags are compared as they are and doubles through bits(), so two unmatched rows
// whose scores are the same NaN count as the same.
inline bool same(const fdmatch::match_row& a, const fdmatch::match_row& b) {
    return a.candidate == b.candidate && a.map == b.map && bits(a.score) == bits(b.score) &&
           a.second_map == b.second_map && bits(a.second_score) == bits(b.second_score) &&
           bits(a.transform.scale) == bits(b.transform.scale) &&
           bits(a.transform.rotation) == bits(b.transform.rotation) &&
           bits(a.transform.shift_x) == bits(b.transform.shift_x) &&
           bits(a.transform.shift_y) == bits(b.transform.shift_y) &&
           a.reversed == b.reversed && a.mirrored == b.mirrored &&
           bits(a.rms_distance) == bits(b.rms_distance) &&
           bits(a.fourier_score) == bits(b.fourier_score);
}

inline void expect_same_rows(const std::vector<fdmatch::match_row>& expected,
                             const std::vector<fdmatch::match_row>& actual) {
    // Guards the indexing below. It ends only this function, so a test that calls it goes on after
    // a difference in length.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_TRUE(same(expected[c], actual[c]))
            << "row " << c << ": map " << expected[c].map << " score " << expected[c].score
            << " against map " << actual[c].map << " score " << actual[c].score;
}

}  // namespace rows_equal
