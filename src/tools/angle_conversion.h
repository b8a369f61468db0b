// Degrees and radians, with pi = 3.141592653589793; multiply first, divide
// second, so that 180 degrees is pi exactly and pi is 180 degrees exactly.
#pragma once

namespace fdmatch {

double deg_to_radian(double deg);
double radian_to_deg(double radian);

}  // namespace fdmatch
