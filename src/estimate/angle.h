// Reduction of the fitted angles.
#pragma once

namespace fdmatch {

// An angle beyond ±2π is brought back by steps of π: above 2π into (π, 2π],
// below −2π into [−2π, −π); anything else, NaN and infinities included, is
// returned unchanged.
double normalise_angle(double x);

}  // namespace fdmatch
