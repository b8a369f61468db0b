// The map side of a catalogue match, filled one outline at a time so that a
// reader never holds more than the descriptors and the outline being read.
#pragma once

#include <cstddef>
#include <vector>

#include "catalog/shape_descriptor.h"
#include "common/outline.h"

namespace fdmatch {

// |c_k| over the 2K coefficients scaled to unit length (all zero for an
// unusable shape): invariant to rotation, start point and size.
void unit_magnitudes(const shape_descriptor& shape, float* out);

class map_catalogue {
public:
    explicit map_catalogue(int harmonics = 32);

    // Describes the ring and keeps it; indexes follow the order of adding.
    void add(const std::vector<point2>& points);
    // Keeps a shape described with this catalogue's harmonic count.
    void add(shape_descriptor shape);

    std::size_t size() const { return shapes_.size(); }
    int harmonics() const { return harmonics_; }
    const shape_descriptor& shape(std::size_t index) const { return shapes_[index]; }
    // The shape's unit magnitude vector, 2K values.
    const float* magnitudes(std::size_t index) const {
        return magnitudes_.data() + index * 2 * static_cast<std::size_t>(harmonics_);
    }

private:
    int harmonics_;
    std::vector<shape_descriptor> shapes_;
    std::vector<float> magnitudes_;  // size() rows of 2K, side by side for the scan
};

}  // namespace fdmatch
