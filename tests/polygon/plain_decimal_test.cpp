// The plain-decimal scanner against strtod: the same length and the same bits
// on printed coordinates of every precision and on random digit strings.
#include "polygon/plain_decimal.h"

#include <gtest/gtest.h>

#include "common/double_bits.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace fdmatch;

namespace {

::testing::AssertionResult converts_like_strtod(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const bool range_error = errno == ERANGE;
    const std::size_t expected_length = static_cast<std::size_t>(end - text.c_str());

    double value = 0;
    bool converted = false;
    const std::size_t length = scan_plain_decimal(text, value, converted);
    if (length != expected_length)
        return ::testing::AssertionFailure()
               << "\"" << text << "\": length " << length << ", strtod reads " << expected_length;
    if (length == 0) return ::testing::AssertionSuccess();
    if (!converted) {
        if (range_error) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << text << "\" is left unconverted, strtod gives "
                                             << expected << " without a range error";
    }
    if (bits_of(value) != bits_of(expected))
        return ::testing::AssertionFailure() << "\"" << text << "\": " << value << " (bits " << std::hex
                                             << bits_of(value) << "), strtod gives " << expected
                                             << " (bits " << bits_of(expected) << ")";
    return ::testing::AssertionSuccess();
}

TEST(plain_decimal, chosen_numbers_convert_like_strtod) {
    const char* const numbers[] = {
        "0", "-0", "+0", "0.0", "-0.0", ".5", "5.", "+.5", "-5.", "1e-3", "1E+3", "12",
        "-3.5", "9007199254740992", "9007199254740993", "9007199254740995", "18014398509481985",
        "0.1", "0.3", "1e22", "1e23", "123456789e-22", "123456789e-23", "4.9e-324", "2.5e-324",
        "1e-400", "1e400", "1.7976931348623157e308", "1.7976931348623159e308",
        "2.2250738585072014e-308", "2.2250738585072011e-308", "0000000000000000000000012.5",
        "0.00000000000000000000000000000000000000000000000000000000000000000000000000001",
        "123456789012345678901234567890", "1.00000000000000000000000000001",
        "-770.779928363137", "+926.99244454015", "1e0000000000000000000000000000000005",
        "1e-99999999999999", "7.2057594037927933e16",
        // Characters just beside the digits, and bytes with the top bit set,
        // end a run of digits wherever they fall in a word of eight.
        "12345678/9", "1234567:89", "123/4567890", "9:", "76543210.0123456789@1",
        ("12345\xb0" "12"), "1234567\x80", "0.12345678\xff", "1234567890123456.7",
        "98765432109876543210.5",
    };
    for (const char* number : numbers) EXPECT_TRUE(converts_like_strtod(number));
}

TEST(plain_decimal, printed_random_doubles_convert_like_strtod) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> decade(-30, 30);
    std::uniform_int_distribution<int> precision(1, 17);
    std::uniform_int_distribution<int> form(0, 3);
    char text[512];
    for (int i = 0; i < 400000; ++i) {
        double v = unit(rng) * std::pow(10.0, decade(rng));
        if ((i & 1) != 0) v = -v;
        switch (form(rng)) {
            case 0: std::snprintf(text, sizeof text, "%.*g", precision(rng), v); break;
            case 1: std::snprintf(text, sizeof text, "%.*e", precision(rng), v); break;
            case 2: std::snprintf(text, sizeof text, "%.6f", v); break;
            default: std::snprintf(text, sizeof text, "%+.17g", v); break;
        }
        ASSERT_TRUE(converts_like_strtod(text)) << "number " << i;
    }
}

// Coordinates as files write them, read eight digits at a time: alone (the
// last number of a line, whose last digits come from the word that ends the
// view), followed by more of the line, with every count of digits on either
// side of the point, and what may end them.
TEST(plain_decimal, coordinates_with_every_count_of_digits_convert_like_strtod) {
    std::mt19937 rng(17);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    // (A dangling exponent is left to sscanf by the caller; it is no plain
    // number.)
    const char* const endings[] = {"", " 12.5", "\t-3", "e5", "E-2", ".5", "x", ":", "/",
                                   " ", "\r", "\xb0", "12345678901234567890"};
    const char* const before[] = {"", "-", "+"};
    for (int i = 0; i < 300000; ++i) {
        std::string number = before[pick(0, 2)];
        const int fraction = pick(0, 17);
        // At least one digit: strtod would skip the blank of an ending.
        const int whole = pick(fraction == 0 ? 1 : 0, 9);
        for (int k = 0; k < whole; ++k) number += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 9) != 0) number += '.';
        for (int k = 0; k < fraction; ++k) number += static_cast<char>('0' + pick(0, 9));
        const std::string ending = endings[pick(0, 12)];
        ASSERT_TRUE(converts_like_strtod(number + ending)) << "case " << i;
        // The same number at the end of a longer view that starts with it.
        ASSERT_TRUE(converts_like_strtod(number + ending + "                ")) << "case " << i;
    }
}

TEST(plain_decimal, random_digit_strings_convert_like_strtod) {
    std::mt19937 rng(7);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int i = 0; i < 400000; ++i) {
        std::string s;
        const int sign = pick(0, 3);
        if (sign == 0) s += '-';
        if (sign == 1) s += '+';
        const int whole = pick(0, 3) == 0 ? pick(0, 30) : pick(0, 8);
        for (int k = 0; k < whole; ++k) s += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 1) != 0) {
            s += '.';
            const int fraction = pick(0, 3) == 0 ? pick(0, 30) : pick(0, 10);
            for (int k = 0; k < fraction; ++k) s += static_cast<char>('0' + pick(0, 9));
        }
        if (pick(0, 2) == 0) {
            s += pick(0, 1) != 0 ? 'e' : 'E';
            const int exponent_sign = pick(0, 2);
            if (exponent_sign == 0) s += '-';
            if (exponent_sign == 1) s += '+';
            const int exponent_digits = pick(1, 3);
            for (int k = 0; k < exponent_digits; ++k) s += static_cast<char>('0' + pick(0, 9));
        }
        // What follows a number is not part of it (strtod would skip the
        // blank of a string that holds no number, so only after digits).
        if (!s.empty() && s.back() >= '0' && s.back() <= '9' && pick(0, 4) == 0) s += " 12";
        ASSERT_TRUE(converts_like_strtod(s)) << "string " << i;
    }
}

}  // namespace
