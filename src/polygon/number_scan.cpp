// Conversions of polygon file lines.
#include "polygon/number_scan.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "polygon/plain_decimal.h"

namespace fdmatch {

namespace {

// The same six characters isspace accepts in the C locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the line where a C function would stop reading: "12\0 34" becomes "12".
std::string_view as_c_string(std::string_view line) {
    const void* nul = std::memchr(line.data(), '\0', line.size());
    if (nul == nullptr) return line;
    return line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
}

// The copy supplies the terminating NUL that a view need not have. A blank line returns EOF, not
// 0.
int scan_with_sscanf(std::string_view line, double& x, double& y) {
    std::string copy(line);
    return std::sscanf(copy.c_str(), " %lf %lf", &x, &y);
}

}  // namespace

// On false, neither value nor written has been touched.
bool scan_count(std::string_view line, long long& value, std::string_view* written) {
    line = as_c_string(line);
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i == line.size() || !is_digit(line[i])) return false;
    long long magnitude = 0;
    while (i < line.size() && is_digit(line[i])) {
        // Testing before multiplying keeps this from overflowing: 2147483646 followed by 9 becomes
        // 21474836469, and further digits are only stepped over.
        if (magnitude < 2147483647LL) magnitude = magnitude * 10 + (line[i] - '0');
        ++i;
    }
    // The sign is applied after the clamp, so -2147483648 reads as -2147483647.
    if (magnitude > 2147483647LL) magnitude = 2147483647LL;
    value = negative ? -magnitude : magnitude;
    // A view into the caller's line, valid only as long as that is: "  +12 abc" gives "+12".
    if (written != nullptr) *written = line.substr(start, i - start);
    return true;
}

int scan_two_reals(std::string_view line, double& x, double& y) {
    // No search for a NUL first: a NUL is neither a digit nor a blank, so
    // one met before the second number ends sends the line to sscanf, which
    // stops at it; one after that number is past what sscanf reads anyway.
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    double first_value;
    double second_value;
    bool first_converted = false;
    bool second_converted = false;
    const std::size_t first_length = scan_plain_decimal(line.substr(i), first_value, first_converted);
    const std::size_t first_end = i + first_length;
    // The plain scan may stop inside what sscanf takes as one number: in "0x10 3" it ends after
    // the 0, while sscanf reads 16.
    if (first_length == 0 || first_end == line.size() || !is_space(line[first_end]))
        return scan_with_sscanf(line, x, y);
    std::size_t j = first_end;
    while (j < line.size() && is_space(line[j])) ++j;
    const std::size_t second_length = scan_plain_decimal(line.substr(j), second_value, second_converted);
    const std::size_t second_end = j + second_length;
    // Unlike the first number, the second may end with the line.
    if (second_length == 0 || (second_end != line.size() && !is_space(line[second_end])))
        return scan_with_sscanf(line, x, y);
    // Both have the plain form, but one overflows or underflows, such as 1e400.
    if (!first_converted || !second_converted) return scan_with_sscanf(line, x, y);
    // Stored only once both are converted, so every fallback above leaves x and y to sscanf alone.
    x = first_value;
    y = second_value;
    return 2;
}

}  // namespace fdmatch
