// Exact "%lf" without printf: the value is split into its binary mantissa and
// exponent, and the six decimals are rounded from the exact binary fraction
// with ties to even, as glibc's printf rounds in the default rounding mode.
#include "common/fixed_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 u128;

std::size_t write_u64(std::uint64_t v, char* out) {
    char digits[20];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

void write_six(std::uint32_t v, char* out) {
    for (int i = 5; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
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
        } else {
            integer_part = shift >= 64 ? 0 : mantissa >> shift;
            const u128 mask = (u128{1} << shift) - 1;
            const u128 scaled = (static_cast<u128>(mantissa) & mask) * 1000000u;
            std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
            const u128 rest = scaled & mask;
            const u128 half = u128{1} << (shift - 1);
            if (rest > half || (rest == half && (q & 1) != 0)) ++q;
            if (q == 1000000) {
                q = 0;
                ++integer_part;
            }
            decimals = static_cast<std::uint32_t>(q);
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
