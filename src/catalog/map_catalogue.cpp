#include "catalog/map_catalogue.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "catalog/ring_simplification.h"

namespace fdmatch {

candidate_levels levels_for(std::size_t vertices) {
    for (std::size_t l = 0; l < DETAIL_LEVELS.size(); ++l)
        if (vertices <= DETAIL_LEVELS[l]) return {2, {1 + l, 1 + DETAIL_LEVELS.size() + l}};
    return {1, {0, 0}};
}

void unit_magnitudes(const shape_descriptor& shape, float* out) {
    const std::size_t count = shape.coefficients.size();
    const double norm = std::sqrt(shape.energy);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = shape.usable ? static_cast<float>(std::abs(shape.coefficients[k]) / norm) : 0.0f;
}

map_catalogue::map_catalogue(int harmonics) : harmonics_(harmonics) {}

map_description describe_map_outline(const std::vector<point2>& points, int harmonics) {
    map_description out;
    out.shapes.push_back(describe_outline(points, harmonics));
    out.slots.fill(0);
    if (!out.shapes[0].usable) return out;
    const std::vector<point2> ring = cleaned_ring(points);
    const std::size_t counts = DETAIL_LEVELS.size();
    for (std::size_t l = 0; l < 2 * counts; ++l) {
        const std::size_t target = DETAIL_LEVELS[l % counts];
        if (ring.size() <= target) continue;
        shape_descriptor coarse = describe_outline(
            l < counts ? farthest_point_ring(ring, target) : simplified_ring(ring, target), harmonics);
        // A simplification that collapses (three collinear survivors) is no
        // better than the outline itself.
        if (!coarse.usable) continue;
        out.slots[l + 1] = out.shapes.size();
        out.shapes.push_back(std::move(coarse));
    }
    return out;
}

void map_catalogue::add(const std::vector<point2>& points) {
    add(describe_map_outline(points, harmonics_));
}

void map_catalogue::add(map_description described) {
    if (described.shapes.empty() || described.shapes[0].harmonics != harmonics_)
        throw std::invalid_argument("map_catalogue: outline described with another harmonic count");
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics_);
    const std::size_t base = shapes_.size();
    for (shape_descriptor& shape : described.shapes) shapes_.push_back(std::move(shape));
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) {
        const std::size_t slot = base + described.slots[l];
        slots_[l].push_back(slot);
        std::vector<float>& rows = magnitudes_[l];
        rows.resize(rows.size() + width);
        unit_magnitudes(shapes_[slot], rows.data() + rows.size() - width);
    }
}

}  // namespace fdmatch
