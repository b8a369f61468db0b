// One shape as the file formats hand it over: an id and a closed ring of
// points, of any length.
#pragma once

#include <string>
#include <vector>

namespace fdmatch {

struct point2 {
    double x;
    double y;
};

// A ring is closed whether or not its last point repeats its first.
struct outline {
    std::string id;
    std::vector<point2> points;
};

}  // namespace fdmatch
