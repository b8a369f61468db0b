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

constexpr std::uint64_t powers_of_ten[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
};

constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101;

// How many of the eight characters in `word` (the first in its low byte)
// are digits before the first that is not. A byte below '0' borrows when
// '0' is taken from it, one above '9' carries into bit 7 when 0x46 is
// added, one with bit 7 set has it still; a borrow or carry runs only
// upwards, from a byte that is flagged itself, so the lowest flagged byte
// is the first character that is not a digit.
inline int leading_digits(std::uint64_t word) {
    const std::uint64_t flagged =
        ((word - 0x30 * EVERY_BYTE) | (word + 0x46 * EVERY_BYTE) | word) & (0x80 * EVERY_BYTE);
    return flagged == 0 ? 8 : __builtin_ctzll(flagged) >> 3;
}

// The value of the first `count` (1 to 8) digits of `word`: moved to the top
// bytes, behind zeros, then combined pairwise, as two, four and eight
// digits at a time.
inline std::uint64_t digits_value(std::uint64_t word, int count) {
    std::uint64_t v = (word - 0x30 * EVERY_BYTE) << (8 * (8 - count));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFF;
    return v;
}

// The run of digits at p, before `end`, appended to `mantissa` (which wraps
// when the run is too long for it; the caller then discards it, and the
// wrapped value is never used). Eight characters at a time while eight
// remain: one dependent multiplication a word instead of one a digit. The
// last few of a text of at least eight (`begin` to `end`) come from the
// word that ends with the text, shifted down so that zeros, which are not
// digits, follow them.
__attribute__((always_inline)) inline digit_run_result digit_run(const char* begin, const char* p,
                                                                 const char* end,
                                                                 std::uint64_t mantissa) {
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const int count = leading_digits(word);
        if (count == 0) return {p, mantissa};
        mantissa = mantissa * powers_of_ten[count] + digits_value(word, count);
        p += count;
        if (count < 8) return {p, mantissa};
    }
    if (p != end && end - begin >= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - 8, sizeof word);
        word >>= 8 * (8 - (end - p));
        const int count = leading_digits(word);
        if (count == 0) return {p, mantissa};
        return {p + count, mantissa * powers_of_ten[count] + digits_value(word, count)};
    }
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
    digit_run_result run = digit_run(text, p, end, mantissa);
    p = run.end;
    mantissa = run.mantissa;
    std::size_t digits = static_cast<std::size_t>(p - whole_start);
    long long exponent = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction_start = p;
        run = digit_run(text, p, end, mantissa);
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
