// Outlines for the catalogue tests: random blobs, near-identical
// rectangles, and a candidate made of one by a known similarity, start
// point and tracing direction.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "fdmatch/outline.h"

namespace catalog_shapes {

inline constexpr double pi = 3.141592653589793;

// A star-shaped blob: radius 1 plus a few random low harmonics, `points`
// vertices counter-clockwise.
inline std::vector<fdmatch::point2> random_blob(std::mt19937& random, int points = 60,
                                                double roughness = 0.25) {
    std::uniform_real_distribution<double> unit(-1, 1);
    double a[6], b[6];
    for (int k = 0; k < 6; ++k) {
        a[k] = unit(random) * roughness / (k + 1);
        b[k] = unit(random) * roughness / (k + 1);
    }
    std::vector<fdmatch::point2> out;
    for (int j = 0; j < points; ++j) {
        const double t = 2 * pi * j / points;
        double r = 1;
        for (int k = 0; k < 6; ++k) r += a[k] * std::cos((k + 2) * t) + b[k] * std::sin((k + 2) * t);
        out.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return out;
}

// A rectangle of aspect 1.5 to 1.6, each corner moved by up to 2 % of its
// width, 4 to 9 points on each side: a catalogue whose magnitudes all look
// alike, where the bounds prune least and scores come closest.
inline std::vector<fdmatch::point2> near_rectangle(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double h = 1.5 + 0.1 * unit(random);
    fdmatch::point2 corners[4] = {{0, 0}, {1, 0}, {1, h}, {0, h}};
    for (fdmatch::point2& c : corners) {
        c.x += 0.04 * (unit(random) - 0.5);
        c.y += 0.04 * (unit(random) - 0.5);
    }
    std::vector<fdmatch::point2> out;
    for (int side = 0; side < 4; ++side) {
        const fdmatch::point2 a = corners[side], b = corners[(side + 1) % 4];
        const int points = 4 + static_cast<int>(6 * unit(random));
        for (int j = 0; j < points; ++j) {
            const double t = static_cast<double>(j) / points;
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

struct placement {
    double scale;
    double rotation;  // radians
    double shift_x;
    double shift_y;
    bool mirrored;  // (x, y) -> (x, -y) before the rest
};

inline fdmatch::point2 placed(const fdmatch::point2& p, const placement& m) {
    const double y = m.mirrored ? -p.y : p.y;
    const double c = std::cos(m.rotation), s = std::sin(m.rotation);
    return {m.scale * (c * p.x - s * y) + m.shift_x, m.scale * (s * p.x + c * y) + m.shift_y};
}

// The ring moved, started `start` vertices later, and traced the other way
// round when `reversed`.
inline std::vector<fdmatch::point2> moved(const std::vector<fdmatch::point2>& ring,
                                          const placement& m, std::size_t start, bool reversed) {
    std::vector<fdmatch::point2> out;
    const std::size_t n = ring.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k = reversed ? (start + n - j) % n : (start + j) % n;
        out.push_back(placed(ring[k], m));
    }
    return out;
}

// The inverse of `placement`: undoes it exactly.
inline placement inverse(const placement& m) {
    // x = M^-1 (x' - t), M = s R F with F the reflection (or identity).
    placement inv{1 / m.scale, m.mirrored ? m.rotation : -m.rotation, 0, 0, m.mirrored};
    const fdmatch::point2 t = placed({-m.shift_x, -m.shift_y}, inv);
    inv.shift_x = t.x;
    inv.shift_y = t.y;
    return inv;
}

}  // namespace catalog_shapes
