// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    2.714506310870053, -0.2189213422121772, -3.249826412477953, -0.5443741111265689, -1.0456945916332185, 1.291322970764521, -0.03229979124814876, 0.0, 0.0, 0.10683161658366924, 0.0, 0.5252756268183267};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -0.3629189374149542, 0.0, -1.5258245318776584, 0.0, 0.0, 0.5164453659811171, 0.20803155749145155, 0.0, -1.5468700268294098, 0.3383876389335225, 0.0, 0.8852643652771496};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183, 0.0, 0.0};

}  // namespace fdmatch
