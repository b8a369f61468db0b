// Degrees to radians, with pi = 3.141592653589793; multiply first, divide
// second, so that 180 degrees is pi exactly.
#pragma once

namespace fdmatch {

double deg_to_radian(double deg);

}  // namespace fdmatch
