#include "catalog/map_catalogue.h"

#include <cmath>
#include <utility>

#include "catalog/ring_simplification.h"

namespace fdmatch {

std::size_t level_for(std::size_t vertices) {
    for (std::size_t l = 0; l < DETAIL_LEVELS.size(); ++l)
        if (vertices <= DETAIL_LEVELS[l]) return l + 1;
    return 0;
}

void unit_magnitudes(const shape_descriptor& shape, float* out) {
    const std::size_t count = shape.coefficients.size();
    const double norm = std::sqrt(shape.energy);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = shape.usable ? static_cast<float>(std::abs(shape.coefficients[k]) / norm) : 0.0f;
}

map_catalogue::map_catalogue(int harmonics) : harmonics_(harmonics) {}

void map_catalogue::add(const std::vector<point2>& points) {
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics_);
    const auto keep = [&](std::size_t level, std::size_t slot) {
        slots_[level].push_back(slot);
        std::vector<float>& rows = magnitudes_[level];
        rows.resize(rows.size() + width);
        unit_magnitudes(shapes_[slot], rows.data() + rows.size() - width);
    };
    shapes_.push_back(describe_outline(points, harmonics_));
    const std::size_t full = shapes_.size() - 1;
    keep(0, full);
    const std::vector<point2> ring = cleaned_ring(points);
    for (std::size_t l = 0; l < DETAIL_LEVELS.size(); ++l) {
        if (!shapes_[full].usable || ring.size() <= DETAIL_LEVELS[l]) {
            keep(l + 1, full);
            continue;
        }
        shapes_.push_back(describe_outline(simplified_ring(ring, DETAIL_LEVELS[l]), harmonics_));
        // A simplification that collapses (three collinear survivors) is no
        // better than the outline itself.
        if (!shapes_.back().usable) {
            shapes_.pop_back();
            keep(l + 1, full);
            continue;
        }
        keep(l + 1, shapes_.size() - 1);
    }
}

}  // namespace fdmatch
