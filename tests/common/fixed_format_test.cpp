// format_lf against printf's "%lf" and format_int against "%d", byte for byte.
#include "common/fixed_format.h"

#include <gtest/gtest.h>

#include "common/double_bits.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace fdmatch;

namespace {

// The extra byte is for the terminating NUL that snprintf writes. format_lf returns a length
// instead, so ours_lf gets by with FORMAT_LF_CAPACITY alone.
std::string printf_lf(double v) {
    char text[FORMAT_LF_CAPACITY + 1];
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

std::string ours_lf(double v) {
    char text[FORMAT_LF_CAPACITY];
    return std::string(text, format_lf(v, text));
}

::testing::AssertionResult formats_like_printf(double v) {
    const std::string expected = printf_lf(v);
    const std::string actual = ours_lf(v);
    if (expected == actual) return ::testing::AssertionSuccess();
    // The bit pattern tells apart values that print alike, such as two NaNs with different
    // payloads.
    char bits[32];
    std::snprintf(bits, sizeof bits, "0x%016llx", static_cast<unsigned long long>(bits_of(v)));
    return ::testing::AssertionFailure()
           << "bits " << bits << ": printf gives \"" << expected << "\", format_lf \"" << actual
           << "\"";
}

// Stops a sweep at its first mismatch, which names the value.
template <typename Next>
void sweep(int count, Next next) {
    // A fatal assertion returns from the function it stands in, so this one ends the sweep but not
    // the test that called it.
    for (int i = 0; i < count; ++i) ASSERT_TRUE(formats_like_printf(next())) << "case " << i;
}

TEST(fixed_format, special_values_format_like_printf) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Among these, 0.0078125 and 0.0234375 are exact ties at the sixth decimal and go to the even
    // digit, 0.007812 and 0.023438. 99.9999996 carries into the integer part and gives 100.000000.
    const double cases[] = {
        0.0, -0.0, inf, -inf, nan, -nan, from_bits(0x7ff0000000000001ULL),
        from_bits(0xfff8000000000123ULL), 1e41, -1e41, 1e300, -1e300,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), 1e-7, 4.9999999e-7, 5e-7, 5.000001e-7,
        -5e-7, 1e-6, 0.9999995, 0.99999949999, 9.9999999, 999999.9999995, 99.9999996,
        -0.9999996, 0.0078125, 0.0234375, -0.0078125, 0.5, 1.5, 2.5, 0.1, 0.15625, 40.0,
        18446744073709551615.0, 18446744073709551616.0, 9007199254740993.0,
        4503599627370495.5, 1152921504606846976.0, 36028797018963968.0,
        std::ldexp(1.0, 63), std::ldexp(1.0, 64), std::ldexp(1.0, 65), std::ldexp(1.0, -80),
        std::ldexp(1.0, -81), std::ldexp(3.0, -22),
    };
    for (double v : cases) EXPECT_TRUE(formats_like_printf(v));
}

TEST(fixed_format, random_bit_patterns_format_like_printf) {
    std::mt19937_64 rng(20240611);
    // Raw bits spread the binary exponent evenly, so most values are huge or print as zero, and
    // about 1 in 2048 is an infinity or a NaN.
    sweep(400000, [&] { return from_bits(rng()); });
}

TEST(fixed_format, random_values_of_ordinary_size_format_like_printf) {
    std::mt19937_64 rng(7);
    // The range runs from values that round to zero at six decimals to values past 64-bit
    // integers.
    std::uniform_int_distribution<int> exponent(-40, 70);
    sweep(400000, [&] {
        // The shift leaves 53 bits, as many as a double's significand holds, so neither the
        // conversion nor the scaling rounds.
        const double mantissa = std::ldexp(static_cast<double>(rng() >> 11), -53);  // [0, 1)
        const double v = std::ldexp(mantissa, exponent(rng));
        return (rng() & 1) != 0 ? -v : v;
    });
}

// Short binary fractions land exactly on the midpoint between two sixth
// decimals far more often than random bits do; the rounding of ties shows there.
TEST(fixed_format, exact_binary_fractions_and_ties_format_like_printf) {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> shift(1, 30);
    sweep(400000, [&] {
        // A tie needs a reduced denominator of exactly 128: 1/128 is 0.0078125, while 1/64 already
        // ends at the sixth decimal.
        const double v = std::ldexp(static_cast<double>(rng() % 100000000), -shift(rng));
        return (rng() & 1) != 0 ? -v : v;
    });
}

// Values a few units in the last place around the midpoints q + 0.5e-6.
TEST(fixed_format, values_beside_decimal_midpoints_format_like_printf) {
    std::mt19937_64 rng(13);
    sweep(400000, [&] {
        const double q = static_cast<double>(rng() % 4000000000ULL);
        // With q = 7812 this is 0.0078125, an exact tie. Most quotients are not representable and
        // land just beside the midpoint.
        double v = (q + 0.5) / 1e6;
        // The result lies in -3..3 and its sign picks which loop runs; -2 moves v two doubles
        // down, and 0 leaves it alone.
        const int steps = static_cast<int>(rng() % 7) - 3;
        for (int s = 0; s < steps; ++s) v = std::nextafter(v, HUGE_VAL);
        for (int s = 0; s > steps; --s) v = std::nextafter(v, -HUGE_VAL);
        return (rng() & 1) != 0 ? -v : v;
    });
}

TEST(fixed_format, integers_format_like_printf) {
    const int cases[] = {0, 1, -1, 9, 10, -10, 255, 256, -128, 127, INT_MAX, INT_MIN, INT_MIN + 1};
    std::mt19937 rng(3);
    // The first 13 rounds take the table, so its length and both uses of 13 must change together.
    for (int i = 0; i < 100000 + 13; ++i) {
        // The conversion from 32 unsigned bits reaches the whole int range, negative values
        // included.
        const int v = i < 13 ? cases[i] : static_cast<int>(rng());
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d", v);
        char actual[16];
        const std::size_t n = format_int(v, actual);
        ASSERT_EQ(std::string(expected), std::string(actual, n)) << "value " << v;
    }
}

}  // namespace
