// Most coordinates have at most 15 or 16 significant digits and a short
// exponent. Such a number is w * 10^e with w below 2^53 and |e| at most 22,
// where both w and 10^|e| are exact doubles, so one IEEE multiplication or
// division rounds the exact value once: the correctly rounded result. Every
// other number goes to from_chars, which is correctly rounded too.
#include "polygon/plain_decimal.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace fdmatch {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr std::uint64_t EXACT_MANTISSA_LIMIT = std::uint64_t{1} << 53;
// Up to 19 digits, leading zeros among them, always fit the mantissa's
// counter.
constexpr std::size_t MAX_COUNTED_DIGITS = 19;

bool convert_with_from_chars(const char* first, const char* last, double& value) {
    if (*first == '+') ++first;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A range error (overflow, or underflow to a subnormal or zero) is left
    // to the caller, which then reads the number as scanf does.
    return result.ec == std::errc() && result.ptr == last;
}

struct digit_run_result {
    const char* end;
    std::uint64_t mantissa;
};

// The run of digits at p, before `end`, appended to `mantissa` (which wraps
// when the run is too long for it; the caller then discards it, and the
// wrapped value is never used).
digit_run_result digit_run(const char* p, const char* end, std::uint64_t mantissa) {
    for (; p != end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return {p, mantissa};
}

}  // namespace

std::size_t scan_plain_decimal(std::string_view s, double& value, bool& converted) {
    const char* const text = s.data();
    const char* const end = text + s.size();
    const char* p = text;
    // Signs come at random in a file of coordinates; taking one without a
    // branch spares a mispredicted jump for every other number.
    const char first = p != end ? *p : '\0';
    const bool negative = first == '-';
    p += static_cast<int>(negative) | static_cast<int>(first == '+');
    std::uint64_t mantissa = 0;
    const char* const whole_start = p;
    digit_run_result run = digit_run(p, end, mantissa);
    p = run.end;
    mantissa = run.mantissa;
    std::size_t digits = static_cast<std::size_t>(p - whole_start);
    long long exponent = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction_start = p;
        run = digit_run(p, end, mantissa);
        p = run.end;
        mantissa = run.mantissa;
        exponent = -(p - fraction_start);
        digits += static_cast<std::size_t>(p - fraction_start);
    }
    if (digits == 0) return 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponent_negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            exponent_negative = *p == '-';
            ++p;
        }
        const char* const exponent_start = p;
        long long written = 0;
        for (; p != end && is_digit(*p); ++p)
            if (written < 100000) written = written * 10 + (*p - '0');
        if (p == exponent_start) return 0;
        exponent += exponent_negative ? -written : written;
    }
    const std::size_t length = static_cast<std::size_t>(p - text);
    // A longer number (however many of its digits lead as zeros) goes to
    // from_chars.
    if (digits <= MAX_COUNTED_DIGITS && mantissa <= EXACT_MANTISSA_LIMIT && exponent >= -22 && exponent <= 22) {
        double magnitude = static_cast<double>(mantissa);
        magnitude = exponent < 0 ? magnitude / exact_powers_of_ten[-exponent]
                                 : magnitude * exact_powers_of_ten[exponent];
        std::uint64_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        bits |= static_cast<std::uint64_t>(negative) << 63;  // magnitude is +0 or positive
        std::memcpy(&value, &bits, sizeof value);
        converted = true;
        return length;
    }
    converted = convert_with_from_chars(text, p, value);
    return length;
}

}  // namespace fdmatch
