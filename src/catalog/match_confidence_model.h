// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    -0.8717181720302912, -0.7061731747670679, -4.650035432840508, -0.21580976887772865, -0.6947490881388092, 0.8663501993843172, -0.25957162080206997, 0.0, 0.0, 0.0, 0.0, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -1.67783210754546, 0.0, -1.5410918125095237, 0.0, 0.0, 0.20776906212320606, -0.23851379602127948, 0.0, -1.1256818172477216, 0.36369599213929327, 0.0, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183, 0.0, 0.0};

}  // namespace fdmatch
