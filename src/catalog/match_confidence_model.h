// Written by bench/calibration/fit_confidence.py: do not edit by hand.
// Per model, the intercept and then one weight per confidence feature
// (match_confidence.h's order).
#pragma once

#include <array>

#include "catalog/match_confidence.h"

namespace fdmatch {

constexpr std::array<double, CONFIDENCE_FEATURES + 1> SHAPE_CONFIDENCE{
    1.2714211179154526, -0.20431026661517443, -4.598888184961391, -0.45050843310112565, -0.911430346929387, 1.1036881947530874, 0.12063888234899509, 0.0, 0.0, 0.0, 0.0, 0.5669363612815367};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> FOURIER_CONFIDENCE{
    -0.3629189374149542, 0.0, -1.5258245318776584, 0.0, 0.0, 0.5164453659811171, 0.20803155749145155, 0.0, -1.5468700268294098, 0.3383876389335225, 0.0, 0.8852643652771496};
constexpr std::array<double, CONFIDENCE_FEATURES + 1> SAME_FRAME_CONFIDENCE{
    -11.1338848736943, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -5.943796113406246, 11.222792784586183, 0.0, 0.0};

}  // namespace fdmatch
