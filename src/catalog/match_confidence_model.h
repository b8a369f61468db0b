// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    -2.5915028154892834, -1.8554005749351958, -3.5579562909491753, -2.0510218271821414, -1.2031050145726403, 1.3910749207862625, -0.5140170928924556, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -1.8834328045066138, -1.292495893716155, -3.0058243944987573, 0.0, 0.0, 0.8078974692435661, -0.10641435200404756, 0.0};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -5.016564753490213, -10.015812459508494, -5.969221013319647, -8.363856656955193, 0.0, -0.0424297684324175, 0.38179241001682457, 1.2088416180549224};

}  // namespace fdmatch
