// The similarity parameters of one candidate/map pair.
#pragma once

namespace fdmatch {

struct similarity_parameters {
    double sc0 = 0;      // scale
    double teta0 = 0;    // rotation, radians
    double deltat0 = 0;  // phase shift of the starting point, radians
};

}  // namespace fdmatch
