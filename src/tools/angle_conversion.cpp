/*
 * Scales degrees to radians without reducing the range: 720 gives 4 pi.
 */
#include "tools/angle_conversion.h"

namespace fdmatch {

namespace {
constexpr double pi = 3.141592653589793;
}

double deg_to_radian(double deg) { return deg * pi / 180.0; }

}  // namespace fdmatch
