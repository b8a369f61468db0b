#include "catalog/map_catalogue.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace fdmatch {

void unit_magnitudes(const shape_descriptor& shape, float* out) {
    const std::size_t count = shape.coefficients.size();
    const double norm = std::sqrt(shape.energy);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = shape.usable ? static_cast<float>(std::abs(shape.coefficients[k]) / norm) : 0.0f;
}

map_catalogue::map_catalogue(int harmonics) : harmonics_(harmonics) {}

void map_catalogue::add(const std::vector<point2>& points) {
    add(describe_outline(points, harmonics_));
}

void map_catalogue::add(shape_descriptor shape) {
    if (shape.harmonics != harmonics_)
        throw std::invalid_argument("map_catalogue: shape described with another harmonic count");
    const std::size_t row = magnitudes_.size();
    magnitudes_.resize(row + 2 * static_cast<std::size_t>(harmonics_));
    unit_magnitudes(shape, magnitudes_.data() + row);
    shapes_.push_back(std::move(shape));
}

}  // namespace fdmatch
