// Outlines for the fit tests: regular shapes, a similarity carried through
// them, and their harmonics as the matcher computes them.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "contour/fourier.h"
#include "contour/resample.h"
#include "polygon/polygon_store.h"
#include "estimate/robust_fit.h"

using namespace fdmatch;

namespace outline_shapes {

struct xy {
    double x, y;
};

inline constexpr double pi = 3.141592653589793;

// A closed outline: the last point repeats the first.
inline std::vector<xy> square(double side) {
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

// A regular five-point star: ten vertices alternating between the outer and
// the inner radius, all edges of one length, counter-clockwise.
inline std::vector<xy> five_point_star(double outer, double inner) {
    std::vector<xy> points;
    for (int k = 0; k <= 10; ++k) {
        const double r = k % 2 == 0 ? outer : inner;
        const double a = pi / 2 + k * pi / 5;
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    points.back() = points.front();
    return points;
}

// The outline started `vertices` vertices further on, still closed.
inline std::vector<xy> started_later(const std::vector<xy>& closed, int vertices) {
    const int n = static_cast<int>(closed.size()) - 1;
    std::vector<xy> out;
    for (int k = 0; k <= n; ++k) out.push_back(closed[(k + vertices) % n]);
    return out;
}

// Rotated by `degrees` about the origin, scaled, shifted.
inline std::vector<xy> moved(const std::vector<xy>& points, double degrees, double scale,
                             double dx, double dy) {
    const double t = degrees * pi / 180.0;
    std::vector<xy> out;
    for (const xy& p : points)
        out.push_back({scale * (std::cos(t) * p.x - std::sin(t) * p.y) + dx,
                       scale * (std::sin(t) * p.x + std::cos(t) * p.y) + dy});
    return out;
}

// Resampled to 256 points and expanded, as a pass of the matcher does it.
inline void harmonics_of(const std::vector<xy>& points, poly_type& polygon) {
    polygon.num_points = static_cast<int>(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) polygon.points[k] = {points[k].x, points[k].y, 1.0, 0};
    const auto resampling = std::make_unique<resample_workspace>();
    const auto series = std::make_unique<fourier_workspace>();
    resample_polygon(polygon, *resampling);
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier_coefficients(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points, *series);
    fourier_coefficients(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points, *series);
}

}  // namespace outline_shapes
