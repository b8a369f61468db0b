// A double's bits, and assertions of bit-for-bit sameness (so -0 differs
// from 0 and NaN signs and payloads count) and of closeness with the relative
// error shown on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

inline std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

inline ::testing::AssertionResult same_bits(double actual, double expected) {
    if (bits_of(actual) == bits_of(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " (bits " << std::hex << bits_of(actual)
                                         << ") is not " << expected << " (bits "
                                         << bits_of(expected) << ")";
}

// |actual - expected| <= tolerance * max(1, |expected|).
inline ::testing::AssertionResult near_relative(double actual, double expected,
                                                double tolerance = 1e-12) {
    const double scale = std::fmax(1.0, std::fabs(expected));
    const double error = std::fabs(actual - expected) / scale;
    if (error <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected
                                         << " by relative error " << error << " (tolerance "
                                         << tolerance << ")";
}
