// Conversions of polygon file lines.
#include "polygon/number_scan.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view as_c_string(std::string_view line) {
    const void* nul = std::memchr(line.data(), '\0', line.size());
    if (nul == nullptr) return line;
    return line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
}

// Length of a number of the plain form [+-]digits[.digits][e[+-]digits] (or
// with the digits only after the point) at the start of `s`, or 0 when `s`
// starts with anything else: an infinity, a NaN, a hex number, or a dangling
// exponent, whose treatment by scanf is left to scanf.
std::size_t plain_number_length(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return 0;
    }
    return i;
}

bool convert_plain(std::string_view token, double& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (*first == '+') ++first;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Overflow and underflow are left to scanf, which yields inf or a
    // subnormal or zero where from_chars only reports the range error.
    return result.ec == std::errc() && result.ptr == last;
}

int scan_with_sscanf(std::string_view line, double& x, double& y) {
    std::string copy(line);
    return std::sscanf(copy.c_str(), " %lf %lf", &x, &y);
}

}  // namespace

bool scan_count(std::string_view line, long long& value) {
    line = as_c_string(line);
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i == line.size() || !is_digit(line[i])) return false;
    long long magnitude = 0;
    while (i < line.size() && is_digit(line[i])) {
        if (magnitude < 2147483647LL) magnitude = magnitude * 10 + (line[i] - '0');
        ++i;
    }
    if (magnitude > 2147483647LL) magnitude = 2147483647LL;
    value = negative ? -magnitude : magnitude;
    return true;
}

int scan_two_reals(std::string_view line, double& x, double& y) {
    line = as_c_string(line);
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t first_length = plain_number_length(line.substr(i));
    const std::size_t first_end = i + first_length;
    if (first_length == 0 || first_end == line.size() || !is_space(line[first_end]))
        return scan_with_sscanf(line, x, y);
    std::size_t j = first_end;
    while (j < line.size() && is_space(line[j])) ++j;
    const std::size_t second_length = plain_number_length(line.substr(j));
    const std::size_t second_end = j + second_length;
    if (second_length == 0 || (second_end != line.size() && !is_space(line[second_end])))
        return scan_with_sscanf(line, x, y);
    double first_value;
    double second_value;
    if (!convert_plain(line.substr(i, first_length), first_value) ||
        !convert_plain(line.substr(j, second_length), second_value))
        return scan_with_sscanf(line, x, y);
    x = first_value;
    y = second_value;
    return 2;
}
