// Exact "%lf" without printf: the value is split into its binary mantissa and
// exponent, and the six decimals are rounded from the exact binary fraction
// with ties to even, as glibc's printf rounds in the default rounding mode.
#include "common/fixed_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fdmatch {

namespace {

__extension__ typedef unsigned __int128 u128;

// "00" to "99": digits are written two at a time, halving the divisions.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

std::size_t write_u64(std::uint64_t v, char* out) {
    if (v < 10) {
        out[0] = static_cast<char>('0' + v);
        return 1;
    }
    char digits[20];
    std::size_t at = sizeof digits;
    while (v >= 100) {
        at -= 2;
        std::memcpy(digits + at, digit_pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        at -= 2;
        std::memcpy(digits + at, digit_pairs + 2 * v, 2);
    } else {
        digits[--at] = static_cast<char>('0' + v);
    }
    const std::size_t n = sizeof digits - at;
    std::memcpy(out, digits + at, n);
    return n;
}

// The six decimals of v < 1000000, leading zeros included.
void write_six(std::uint32_t v, char* out) {
    const std::uint32_t high = v / 10000;
    const std::uint32_t rest = v - high * 10000;
    const std::uint32_t middle = rest / 100;
    const std::uint32_t low = rest - middle * 100;
    std::memcpy(out, digit_pairs + 2 * high, 2);
    std::memcpy(out + 2, digit_pairs + 2 * middle, 2);
    std::memcpy(out + 4, digit_pairs + 2 * low, 2);
}

// The six decimals q, rounded to nearest by the rest of the fraction (ties
// to even): `rest` against `half` in the scale of the fraction's bits. A
// carry out of the decimals goes to the integer part.
template <typename U>
std::uint32_t round_six(std::uint64_t q, U rest, U half, std::uint64_t& integer_part) {
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q == 1000000) {
        q = 0;
        ++integer_part;
    }
    return static_cast<std::uint32_t>(q);
}

}  // namespace

std::size_t format_lf(double value, char* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    std::size_t n = 0;
    if (biased == 0x7ff) {
        // glibc prints the sign of a NaN too: "-nan".
        if (negative) out[n++] = '-';
        const char* word = fraction == 0 ? "inf" : "nan";
        std::memcpy(out + n, word, 3);
        return n + 3;
    }

    std::uint64_t mantissa;
    int exponent;  // value = mantissa * 2^exponent
    if (biased == 0) {
        mantissa = fraction;
        exponent = -1074;
    } else {
        mantissa = fraction | (std::uint64_t{1} << 52);
        exponent = biased - 1075;
    }

    std::uint64_t integer_part;
    std::uint32_t decimals;
    if (exponent >= 0) {
        if (exponent > 11) {
            // Beyond 2^64 the integer digits need arbitrary precision; printf
            // itself is exact there and such values are rare.
            int len = std::snprintf(out, FORMAT_LF_CAPACITY, "%lf", value);
            return static_cast<std::size_t>(len);
        }
        integer_part = mantissa << exponent;
        decimals = 0;
    } else {
        const int shift = -exponent;
        if (shift > 80) {
            // mantissa * 10^6 < 2^73, so the value is below half of 1e-6.
            integer_part = 0;
            decimals = 0;
        } else if (shift <= 44) {
            // The fraction's bits times 10^6 stay below 2^64 (10^6 < 2^20):
            // the same arithmetic in one word, for values of 256 and more.
            integer_part = mantissa >> shift;
            const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
            const std::uint64_t scaled = (mantissa & mask) * 1000000u;
            const std::uint64_t q = scaled >> shift;
            const std::uint64_t rest = scaled & mask;
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            decimals = round_six(q, rest, half, integer_part);
        } else if (shift < 64) {
            // Below 256: the fraction's bits times 10^6 take two words, the
            // high one below 2^20; the quotient and the rest are each one.
            integer_part = mantissa >> shift;
            const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
            const u128 scaled = static_cast<u128>(mantissa & mask) * 1000000u;
            const std::uint64_t low = static_cast<std::uint64_t>(scaled);
            const std::uint64_t high = static_cast<std::uint64_t>(scaled >> 64);
            const std::uint64_t q = (low >> shift) | (high << (64 - shift));
            const std::uint64_t rest = low & mask;
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            decimals = round_six(q, rest, half, integer_part);
        } else {
            integer_part = shift >= 64 ? 0 : mantissa >> shift;
            const u128 mask = (u128{1} << shift) - 1;
            const u128 scaled = (static_cast<u128>(mantissa) & mask) * 1000000u;
            const std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
            const u128 rest = scaled & mask;
            const u128 half = u128{1} << (shift - 1);
            decimals = round_six(q, rest, half, integer_part);
        }
    }

    if (negative) out[n++] = '-';
    n += write_u64(integer_part, out + n);
    out[n++] = '.';
    write_six(decimals, out + n);
    return n + 6;
}

std::size_t format_int(int value, char* out) {
    std::size_t n = 0;
    std::uint64_t magnitude;
    if (value < 0) {
        out[n++] = '-';
        magnitude = static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
    } else {
        magnitude = static_cast<std::uint64_t>(value);
    }
    return n + write_u64(magnitude, out + n);
}

}  // namespace fdmatch
