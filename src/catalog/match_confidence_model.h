// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    2.7160277451591606, -0.19664152537456323, -3.20864518010216, -0.5566333544317322, -1.0641720009330284, 1.2915074683376784, -0.0455454129943696, 0.0, 0.0, 0.10445103613486317, 0.0, 0.5142541202319979};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -0.3629189374149542, 0.0, -1.5258245318776584, 0.0, 0.0, 0.5164453659811171, 0.20803155749145155, 0.0, -1.5468700268294098, 0.3383876389335225, 0.0, 0.8852643652771496};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183, 0.0, 0.0};

}  // namespace fdmatch
