// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    -1.3352704654244902, -0.8559748800008095, -4.654950875385102, -0.13973468194839275, -0.6722420253595737, 0.8447096887384735, -0.273061790573233, 0.0, 0.0, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -1.67783210754546, 0.0, -1.5410918125095237, 0.0, 0.0, 0.20776906212320606, -0.23851379602127948, 0.0, -1.1256818172477216, 0.36369599213929327};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183};

}  // namespace fdmatch
