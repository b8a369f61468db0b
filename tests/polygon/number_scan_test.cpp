// The point-line scanner agrees with sscanf(" %lf %lf") on every line, and
// the count scanner with atoi on every line that holds a leading integer.
#include "polygon/number_scan.h"

#include <gtest/gtest.h>

#include "common/double_bits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace fdmatch;

namespace {

// A NaN with a payload no conversion produces, so an untouched output shows.
double untouched() {
    const std::uint64_t b = 0x7ff4000000c0ffeeULL;
    double v;
    // Copying the bytes keeps the exact bit pattern: exponent bits all ones and a nonzero
    // fraction, so a NaN. A NaN compares unequal even to itself, so callers have to compare
    // outputs through bits_of, not with ==.
    std::memcpy(&v, &b, sizeof v);
    return v;
}

std::string printable(const std::string& line) {
    std::string out;
    // Reading each byte as unsigned keeps one with the top bit set positive: 0xc3 is printed as
    // \xc3 and not sign-extended to \xffffffc3. An embedded NUL comes out as \x00 and does not cut
    // the failure message short.
    for (unsigned char c : line) {
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

::testing::AssertionResult scans_like_sscanf(const std::string& line) {
    // Both sides start from the same marker, so an output that sscanf leaves alone must be left
    // alone by scan_two_reals too. For "1 a" the result is 1, and ey and ay must both still hold
    // the marker.
    double ex = untouched(), ey = untouched();
    // sscanf sees the line only up to its first NUL, while scan_two_reals is handed the whole
    // string and has to stop there by itself. A line that ends before the first conversion gives
    // EOF, not 0, and the scanner must return that same value.
    const int expected = std::sscanf(line.c_str(), " %lf %lf", &ex, &ey);
    double ax = untouched(), ay = untouched();
    const int actual = scan_two_reals(line, ax, ay);
    // Comparing bits tells -0 from 0, which == would not, and lets two identical NaNs count as
    // equal.
    if (expected == actual && bits_of(ex) == bits_of(ax) && bits_of(ey) == bits_of(ay))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "line \"" << printable(line) << "\": sscanf gives " << expected << " (" << ex
           << ", " << ey << "), scan_two_reals " << actual << " (" << ax << ", " << ay << ")";
}

class line_generator {
public:
    explicit line_generator(std::uint32_t seed) : rng_(seed) {}

    // Builds up to three tokens between random blanks, then now and then adds junk or a NUL. Zero
    // tokens are allowed, so empty and blank lines occur as well.
    std::string line() {
        std::string s = blanks(0, 3);
        const int tokens = pick(0, 3);
        for (int t = 0; t < tokens; ++t) {
            // One gap in twelve is left out, so neighbouring tokens run together: "1.5" and ".5"
            // become "1.5.5", where the second number has to start right where the first one ends.
            if (t > 0) s += chance(12) ? std::string() : blanks(1, 3);
            s += token();
        }
        if (chance(4)) s += blanks(0, 2) + junk();
        // The position may equal the size, which puts the NUL after the last character; on an
        // empty line that is the one place possible.
        if (chance(20)) s.insert(static_cast<std::size_t>(pick(0, static_cast<int>(s.size()))), 1, '\0');
        return s;
    }

private:
    // Both bounds are inclusive, so an index into an array of n entries is drawn with pick(0, n -
    // 1). All randomness comes from rng_, so adding or removing a draw changes the lines generated
    // after it.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int one_in) { return pick(1, one_in) == 1; }
    std::string digits(int low, int high) {
        std::string s;
        const int n = pick(low, high);
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(0, 9));
        return s;
    }
    std::string blanks(int low, int high) {
        // The six characters isspace accepts in the C locale, with the space entered three times
        // to make it the commonest. The bound 7 in the pick below has to follow the number of
        // entries.
        static const char kinds[] = {' ', ' ', ' ', '\t', '\r', '\v', '\f', '\n'};
        std::string s;
        const int n = pick(low, high);
        for (int i = 0; i < n; ++i) s += kinds[pick(0, 7)];
        return s;
    }
    std::string sign() {
        switch (pick(0, 5)) {
            case 0: return "-";
            case 1: return "+";
            default: return "";
        }
    }
    std::string decimal() {
        // Digit counts from one to far beyond the 17 a double needs.
        const int size_class = pick(0, 9);
        // Classes 0 to 5 allow 6 digits, 6 to 8 allow 20 and class 9 allows 400, which is 60, 30
        // and 10 percent of the numbers.
        const int max_digits = size_class < 6 ? 6 : size_class < 9 ? 20 : 400;
        std::string s = sign();
        // Each form holds at least one digit, before or after the point, so the mantissa is a
        // number by itself. The second form can give "5." and the last ".5".
        switch (pick(0, 3)) {
            case 0: s += digits(1, max_digits); break;
            case 1: s += digits(1, max_digits) + "." + digits(0, max_digits); break;
            case 2: s += "." + digits(1, max_digits); break;
            default: s += digits(0, max_digits) + "." + digits(1, max_digits); break;
        }
        // An exponent letter is followed by one digit or more here; exponents without digits are
        // left to dangling().
        if (chance(3)) {
            s += chance(2) ? "e" : "E";
            s += sign();
            // Exponents that overflow, underflow into subnormals or to zero.
            s += chance(4) ? digits(3, 4) : digits(1, 2);
        }
        return s;
    }
    std::string hex() {
        std::string s = sign() + (chance(2) ? "0x" : "0X");
        static const char hexdigits[] = "0123456789abcdefABCDEF";
        // No digits at all is a wanted outcome: "0x" alone, or "0x." followed by a "p" without
        // digits, checks how much of a broken hex number is taken.
        const int n = pick(0, 16);
        for (int i = 0; i < n; ++i) s += hexdigits[pick(0, 21)];
        if (chance(2)) {
            s += ".";
            const int m = pick(0, 8);
            for (int i = 0; i < m; ++i) s += hexdigits[pick(0, 21)];
        }
        if (chance(2)) s += (chance(2) ? "p" : "P") + sign() + digits(0, 4);
        return s;
    }
    std::string word() {
        static const char* const words[] = {"inf",  "INF",      "Infinity", "infinity", "infin",
                                            "nan",  "NaN",      "nan(123)", "nan()",    "nan(x",
                                            "in",   "na",       "infinityx"};
        // The bound 12 is the last index of the thirteen words; it must change with the list, as
        // must the bounds in dangling() and junk().
        return sign() + words[pick(0, 12)];
    }
    std::string dangling() {
        static const char* const forms[] = {"1e", "1e+", "1.5E-", "-2e", ".e5", "1.e", "e5",
                                            "+.",  "-.",  ".",     "+",   "-",   "1ee5"};
        return forms[pick(0, 12)];
    }
    std::string junk() {
        static const char* const forms[] = {"abc", ",", "3,4", "--1", "+-1", "12abc", "x",
                                            "#",   ";", "0.5.5", "1e5e5", "\xc3\xa9", "1,5"};
        return forms[pick(0, 12)];
    }
    std::string token() {
        // Out of twenty draws twelve give a decimal and two each give hex, a word, a dangling form
        // and junk.
        const int kind = pick(0, 19);
        if (kind < 12) return decimal();
        if (kind < 14) return hex();
        if (kind < 16) return word();
        if (kind < 18) return dangling();
        return junk();
    }

    std::mt19937 rng_;
};

TEST(number_scan, chosen_point_lines_scan_like_sscanf) {
    const char* const lines[] = {
        "", " ", "0 0", "10 10", "  -3.5\t12", "3 4 5", "1e-3 -3.5", "+12 .5", "1.5E2 -0",
        "1 2\r", "1\r2", "1.", "1. 2.", ".5 -.5", "1e 2", "1e5 2e", "0x1p3 4", "4 0x1p3",
        "0x 1", "inf nan", "-inf -nan", "infinity 1", "nan(12) 3", "1e400 1", "1 1e-400",
        "4.9e-324 2.5e-324", "2.4e-324 1", "1e-310 1e308", "1.7976931348623159e308 0",
        "0,0", "3 4,5", "a 1", "1 a", "1\0 2", "\f\v 7 8", "--1 2", "+-1 2", "1 +",
        "00000000000000000000000000000000000000000000000000000000000000000001 2",
        "0.000000000000000000000000000000000000000000000000000000000000000000001 2",
        "123456789012345678901234567890 0.1e1",
    };
    // The conversion from const char* ends at the first NUL, so the entry "1\0 2" arrives here as
    // just "1". The two calls below pass the length to keep the NUL and what follows it.
    for (const char* line : lines) EXPECT_TRUE(scans_like_sscanf(line));
    EXPECT_TRUE(scans_like_sscanf(std::string("1\0 2", 4)));
    EXPECT_TRUE(scans_like_sscanf(std::string("\0 1 2", 5)));
}

TEST(number_scan, generated_point_lines_scan_like_sscanf) {
    line_generator generator(42);
    for (int i = 0; i < 300000; ++i) {
        const std::string line = generator.line();
        // The assertion ends the test at the first line that differs; the fixed seed lets the same
        // index be reached again in another run.
        ASSERT_TRUE(scans_like_sscanf(line)) << "line " << i;
    }
}

TEST(number_scan, counts_read_like_atoi) {
    // The values stay within int, because the result of atoi is undefined beyond it. Text after
    // the digits is ignored: "12.9" gives 12 and "1e3" gives 1.
    const char* const lines[] = {
        "0", "4", "4 points", "  +1", "\t 3", "-4", "+0", "-0", "40\r", "007", "2147483647",
        "-2147483647", "12.9", "1e3", " \v\f 9x",
    };
    for (const char* line : lines) {
        long long value = -99;
        ASSERT_TRUE(scan_count(line, value)) << "line \"" << line << "\"";
        EXPECT_EQ(value, std::atoi(line)) << "line \"" << line << "\"";
    }
}

TEST(number_scan, lines_without_a_leading_integer_hold_no_count) {
    // atoi returns 0 for these lines, the same as for "0", so the return value of scan_count is
    // what tells a missing count from a zero one.
    const char* const lines[] = {"", " ", "five", "polygons: 1", "+", "-", "+-1", "- 1",
                                 ".5", "x1"};
    for (const char* line : lines) {
        long long value = -99;
        EXPECT_FALSE(scan_count(line, value)) << "line \"" << printable(line) << "\"";
    }
    long long value = -99;
    // The literal is split because "\012" would be read as a single octal escape, a line feed. The
    // length 3 covers the NUL and both digits.
    EXPECT_FALSE(scan_count(std::string("\0" "12", 3), value)) << "a NUL ends the line";
}

TEST(number_scan, counts_beyond_the_range_of_int_saturate) {
    long long value = 0;
    ASSERT_TRUE(scan_count("99999999999999999999999", value));
    EXPECT_EQ(value, 2147483647LL);
    ASSERT_TRUE(scan_count("-2147483648", value));
    // The lower limit is -2147483647, one above the least int, so the range is symmetric. That is
    // why -2147483648 is tested here and not against atoi, which would return it unchanged.
    EXPECT_EQ(value, -2147483647LL);
}

}  // namespace
