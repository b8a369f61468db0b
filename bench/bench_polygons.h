// Star-like test contours for the micro-benchmarks, the same at every run.
#pragma once

#include <cmath>
#include <memory>

#include "matching/workspace.h"
#include "polygon/polygon_store.h"

using namespace fdmatch;

// The benchmarks' map and candidate lists and their workspace.
inline polylist_type& bench_map_polygons() {
    static const auto list = std::make_unique<polylist_type>();
    return *list;
}
inline polylist_type& bench_can_polygons() {
    static const auto list = std::make_unique<polylist_type>();
    return *list;
}
inline workspace& bench_workspace() {
    static const auto ws = std::make_unique<workspace>();
    return *ws;
}

// Fills `polygon` with a closed outline of `points` points (the last repeats
// the first), unevenly spaced, with `spikes` spikes.
inline void make_star_polygon(poly_type& polygon, int points, int spikes, double radius) {
    const double two_pi = 6.283185307179586;
    polygon.num_points = points;
    for (int i = 0; i < points - 1; ++i) {
        const double u = static_cast<double>(i) / (points - 1);
        const double t = two_pi * (u + 0.3 * std::sin(two_pi * u) / two_pi);
        const double r = radius * (1.0 + 0.25 * std::cos(spikes * t) + 0.04 * std::cos(7 * t + 1.0));
        polygon.points[i] = pt_type{12.5 + r * std::cos(t), -40.0 + r * std::sin(t), 1.0, 0.0};
    }
    polygon.points[points - 1] = polygon.points[0];
}
