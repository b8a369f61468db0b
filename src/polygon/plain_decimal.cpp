// Most coordinates have at most 15 or 16 significant digits and a short
// exponent. Such a number is w * 10^e with w below 2^53 and |e| at most 22,
// where both w and 10^|e| are exact doubles, so one IEEE multiplication or
// division rounds the exact value once: the correctly rounded result. Every
// other number goes to from_chars, which is correctly rounded too.
#include "polygon/plain_decimal.h"

#include <charconv>
#include <cstdint>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr std::uint64_t EXACT_MANTISSA_LIMIT = std::uint64_t{1} << 53;
// Beyond 19 significant digits the mantissa no longer fits its counter.
constexpr int MAX_COUNTED_DIGITS = 19;

bool convert_with_from_chars(const char* first, const char* last, double& value) {
    if (*first == '+') ++first;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A range error (overflow, or underflow to a subnormal or zero) is left
    // to the caller, which then reads the number as scanf does.
    return result.ec == std::errc() && result.ptr == last;
}

}  // namespace

std::size_t scan_plain_decimal(std::string_view s, double& value, bool& converted) {
    const std::size_t size = s.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < size && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits counted in the mantissa, leading zeros aside
    int exponent = 0;
    bool lost_digits = false;
    std::size_t digits = 0;
    for (; i < size && is_digit(s[i]); ++i, ++digits) {
        if (significant < MAX_COUNTED_DIGITS) {
            mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
            if (mantissa != 0) ++significant;
        } else {
            lost_digits = true;
        }
    }
    if (i < size && s[i] == '.') {
        for (++i; i < size && is_digit(s[i]); ++i, ++digits) {
            if (significant < MAX_COUNTED_DIGITS) {
                mantissa = mantissa * 10 + static_cast<unsigned>(s[i] - '0');
                if (mantissa != 0) ++significant;
                --exponent;
            } else {
                lost_digits = true;
            }
        }
    }
    if (digits == 0) return 0;
    if (i < size && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < size && (s[i] == '+' || s[i] == '-')) {
            exponent_negative = s[i] == '-';
            ++i;
        }
        std::size_t exponent_digits = 0;
        int written = 0;
        for (; i < size && is_digit(s[i]); ++i, ++exponent_digits)
            if (written < 100000) written = written * 10 + (s[i] - '0');
        if (exponent_digits == 0) return 0;
        exponent += exponent_negative ? -written : written;
    }

    if (!lost_digits && mantissa <= EXACT_MANTISSA_LIMIT && exponent >= -22 && exponent <= 22) {
        double magnitude = static_cast<double>(mantissa);
        magnitude = exponent < 0 ? magnitude / exact_powers_of_ten[-exponent]
                                 : magnitude * exact_powers_of_ten[exponent];
        value = negative ? -magnitude : magnitude;
        converted = true;
        return i;
    }
    converted = convert_with_from_chars(s.data(), s.data() + i, value);
    return i;
}
