// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    1.1064305200721538, -0.6019606755660615, -3.061023922324872, -0.3883000621077425, -0.8869511915982238, 1.0985840074870452, -0.40841163261645014, 0.0, 0.0, 0.12270432233682399};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -1.67783210754546, 0.0, -1.5410918125095237, 0.0, 0.0, 0.20776906212320606, -0.23851379602127948, 0.0, -1.1256818172477216, 0.36369599213929327};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183};

}  // namespace fdmatch
