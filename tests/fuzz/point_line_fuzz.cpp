// Fuzz target: any bytes as one point line. The fast conversion must store
// and return exactly what sscanf(line, " %lf %lf") stores and returns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "polygon/number_scan.h"

using namespace fdmatch;

namespace {

// Equal bit for bit, so that NaN equals NaN and 0 differs from -0.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    double x = 7.0;
    double y = 7.0;
    const int converted = scan_two_reals(std::string_view(line), x, y);
    double expected_x = 7.0;
    double expected_y = 7.0;
    int expected = std::sscanf(line.c_str(), " %lf %lf", &expected_x, &expected_y);
    // At the end of the string sscanf returns EOF before its first conversion.
    if (expected == EOF) expected = 0;
    const int got = converted == EOF ? 0 : converted;
    if (got != expected) __builtin_trap();
    if (!same(x, expected_x) || !same(y, expected_y)) __builtin_trap();
    return 0;
}
