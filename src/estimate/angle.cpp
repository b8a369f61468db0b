// The step loop is the reduction itself (each step rounds, and the printed
// angles depend on those roundings); only values that would need more than
// about a million steps, or whose steps no longer change them, are reduced
// by one fmod into the same interval so that the call always ends.
#include "estimate/angle.h"

#include <cmath>

namespace fdmatch {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
constexpr double DIRECT_REDUCTION_ABOVE = 1e6 * PI;

}  // namespace

double normalise_angle(double x) {
    if (!(std::fabs(x) > TWO_PI) || std::isinf(x)) return x;
    if (x > TWO_PI) {
        if (x > DIRECT_REDUCTION_ABOVE) {
            x = std::fmod(x, PI) + PI;
            if (!(x > PI)) x += PI;
            return x;
        }
        while (x > TWO_PI) x -= PI;
        return x;
    }
    if (x < -DIRECT_REDUCTION_ABOVE) {
        x = std::fmod(x, PI) - PI;
        if (!(x < -PI)) x -= PI;
        return x;
    }
    while (x < -TWO_PI) x += PI;
    return x;
}

}  // namespace fdmatch
