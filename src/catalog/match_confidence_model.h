// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    -2.5915028154892834, -1.8554005749351958, -3.5579562909491753, -2.0510218271821414, -1.2031050145726403, 1.3910749207862625, -0.5140170928924556, 0.0, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -6.00947201987668, -0.005150537656060944, -2.8483291793919605, 0.0, 0.0, 0.16619805170734642, -0.3073994815572915, 0.0, -2.373902798675798};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -17.140832233821392, 0.0, 0.0, -3.9757106123441144, 0.0, 0.0, 0.0, 0.0, -4.003746957426625};

}  // namespace fdmatch
