// A generated conflation scene: a block of building footprints (the map)
// and a second survey of it (the candidates), each footprint shifted,
// turned, scaled and its vertices jittered a little, with some footprints
// left out of the survey and some new ones added far from any map
// footprint. Shared by the same-frame tests and the conflation benchmark.
//
// The numbers come from std::mt19937's raw output (its sequence is fixed
// by the standard), never from a distribution, so a scene is the same on
// every standard library.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fdmatch/outline.h"

namespace conflation_scene {

constexpr std::size_t NO_TRUTH = static_cast<std::size_t>(-1);

enum class footprints {
    // Near-identical rectangles in rows, all facing one way: told apart
    // only by where they lie.
    rectangles,
    // L, T and U footprints and rectangles of varied proportions, each
    // facing its own way.
    distinctive,
};

struct scene_options {
    int rows = 20;
    int columns = 20;
    footprints kind = footprints::rectangles;
    double side = 10;    // a footprint's longer side, map units
    double pitch = 16;   // from one footprint's centre to the next, both ways
    double origin_x = 500000;  // the block's corner: far from 0, as projected data is
    double origin_y = 4000000;
    // The survey's errors, each drawn uniformly up to the bound: the offset
    // as a share of `side` in a random direction, the turn in degrees
    // either way, the scale change either way, the vertex jitter as a share
    // of `side` on each axis.
    double max_offset = 0.3;
    double max_turn_degrees = 2;
    double max_scale_change = 0.02;
    double vertex_noise = 0.01;
    int missing = 0;  // map footprints the survey lacks
    int added = 0;    // survey footprints in no map footprint's reach
    std::uint32_t seed = 1;
};

struct scene {
    std::vector<fdmatch::outline> maps;
    std::vector<fdmatch::outline> candidates;
    // Per candidate, the map footprint it is a survey of; NO_TRUTH for an
    // added one.
    std::vector<std::size_t> truth;
};

namespace detail {

class numbers {
public:
    explicit numbers(std::uint32_t seed) : engine_(seed) {}
    double unit() { return static_cast<double>(engine_()) / 4294967296.0; }  // [0, 1)
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::mt19937 engine_;
};

constexpr double pi = 3.141592653589793;

// Footprint shapes on a unit cell, counter-clockwise, centred later.
std::vector<fdmatch::point2> unit_footprint(int kind, double w, double h) {
    switch (kind) {
    case 1:  // L
        return {{0, 0}, {w, 0}, {w, 0.4 * h}, {0.4 * w, 0.4 * h}, {0.4 * w, h}, {0, h}};
    case 2:  // T
        return {{0.35 * w, 0}, {0.65 * w, 0}, {0.65 * w, 0.6 * h}, {w, 0.6 * h},
                {w, h},        {0, h},        {0, 0.6 * h},        {0.35 * w, 0.6 * h}};
    case 3:  // U
        return {{0, 0}, {w, 0}, {w, h}, {0.7 * w, h}, {0.7 * w, 0.35 * h}, {0.3 * w, 0.35 * h},
                {0.3 * w, h}, {0, h}};
    default:
        return {{0, 0}, {w, 0}, {w, h}, {0, h}};
    }
}

// `shape` turned by `angle` and scaled by `scale` about its vertex mean,
// then moved by (dx, dy).
void place(std::vector<fdmatch::point2>& shape, double angle, double scale, double dx, double dy) {
    double cx = 0, cy = 0;
    for (const fdmatch::point2& p : shape) {
        cx += p.x;
        cy += p.y;
    }
    cx /= static_cast<double>(shape.size());
    cy /= static_cast<double>(shape.size());
    const double c = scale * std::cos(angle), s = scale * std::sin(angle);
    for (fdmatch::point2& p : shape) {
        const double x = p.x - cx, y = p.y - cy;
        p = {cx + c * x - s * y + dx, cy + s * x + c * y + dy};
    }
}

}  // namespace detail

inline scene make_scene(const scene_options& options) {
    detail::numbers random(options.seed);
    scene out;
    const int count = options.rows * options.columns;
    for (int r = 0; r < options.rows; ++r)
        for (int c = 0; c < options.columns; ++c) {
            const double cx = options.origin_x + options.pitch * c;
            const double cy = options.origin_y + options.pitch * r;
            int kind = 0;
            double w = options.side * random.between(0.99, 1.01);
            double h = 0.6 * options.side * random.between(0.99, 1.01);
            double angle = 0;
            if (options.kind == footprints::distinctive) {
                kind = static_cast<int>(random.unit() * 4);
                w = options.side * random.between(0.7, 1.0);
                h = options.side * random.between(0.45, 1.0);
                angle = random.between(-detail::pi, detail::pi);
            }
            std::vector<fdmatch::point2> shape = detail::unit_footprint(kind, w, h);
            for (fdmatch::point2& p : shape) {
                p.x -= w / 2;
                p.y -= h / 2;
            }
            detail::place(shape, angle, 1, cx, cy);
            out.maps.push_back({"m" + std::to_string(out.maps.size()), shape});
        }
    // Which map footprints the survey lacks: every count/missing-th, from
    // an offset drawn once.
    std::vector<bool> lacking(static_cast<std::size_t>(count), false);
    if (options.missing > 0) {
        const int step = count / options.missing;
        const int first = static_cast<int>(random.unit() * step);
        for (int k = 0; k < options.missing; ++k) lacking[static_cast<std::size_t>(first + k * step)] = true;
    }
    for (int m = 0; m < count; ++m) {
        if (lacking[static_cast<std::size_t>(m)]) continue;
        std::vector<fdmatch::point2> shape = out.maps[static_cast<std::size_t>(m)].points;
        const double direction = random.between(-detail::pi, detail::pi);
        const double offset = options.side * options.max_offset * random.unit();
        const double turn = options.max_turn_degrees * detail::pi / 180 * random.between(-1, 1);
        const double scale = 1 + options.max_scale_change * random.between(-1, 1);
        detail::place(shape, turn, scale, offset * std::cos(direction), offset * std::sin(direction));
        for (fdmatch::point2& p : shape) {
            p.x += options.side * options.vertex_noise * random.between(-1, 1);
            p.y += options.side * options.vertex_noise * random.between(-1, 1);
        }
        out.candidates.push_back({"c" + std::to_string(out.candidates.size()), shape});
        out.truth.push_back(static_cast<std::size_t>(m));
    }
    // Added footprints: a row of them well beyond the block's top edge.
    for (int k = 0; k < options.added; ++k) {
        std::vector<fdmatch::point2> shape = detail::unit_footprint(k % 4, options.side, 0.6 * options.side);
        detail::place(shape, 0, 1, options.origin_x + options.pitch * k,
                      options.origin_y + options.pitch * (options.rows + 4));
        out.candidates.push_back({"c" + std::to_string(out.candidates.size()), shape});
        out.truth.push_back(NO_TRUTH);
    }
    return out;
}

}  // namespace conflation_scene
