// What a fit makes of one candidate/map pair.
#pragma once

namespace fdmatch {

struct pair_score {
    double scale;
    double rotation;     // radians
    double phase_shift;  // radians
    double score;        // classic: the mean squared error; robust: the scale-free residual
};

}  // namespace fdmatch
