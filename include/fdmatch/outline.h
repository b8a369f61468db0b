// Outlines as the library takes them: an id and a closed ring of points,
// either owned (outline) or borrowed from the caller's memory
// (outline_view), so that an array of x, y pairs is matched where it lies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

// `point_count` points laid out x0, y0, x1, y1, ... from `xy` (a C-contiguous
// N x 2 array of doubles): nothing is copied, so the memory must outlive
// every call the view is passed to. A ring is closed as in `outline`.
struct outline_view {
    std::string_view id;
    const double* xy = nullptr;
    std::size_t point_count = 0;
};

}  // namespace fdmatch
