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

namespace {

template <typename ring_points>
map_description describe_map_points(const ring_points& points, int harmonics) {
    map_description out;
    out.shapes.push_back(describe_outline(points, harmonics));
    // A map outline's rms distance needs only its samples.
    std::vector<std::complex<double>>().swap(out.shapes[0].outline);
    out.slots.fill(0);
    if (!out.shapes[0].usable) return out;
    const std::vector<point2> ring = cleaned_ring(points);
    const std::size_t counts = DETAIL_LEVELS.size();
    for (std::size_t l = 0; l < 2 * counts; ++l) {
        const std::size_t target = DETAIL_LEVELS[l % counts];
        if (ring.size() <= target) continue;
        const std::vector<point2> kept = cleaned_ring(
            l < counts ? farthest_point_ring(ring, target) : simplified_ring(ring, target));
        shape_descriptor coarse = describe_outline(kept, harmonics);
        // A simplification that collapses (three collinear survivors) is no
        // better than the outline itself.
        if (!coarse.usable) continue;
        // A few vertices hold the simplified ring exactly; its resampling
        // is made again for the few alignments that need it.
        // Its coefficients are kept in single precision (a simplified level
        // only shortlists; the outline as read gives the answer's numbers):
        // rounded here, so that its energy and the bound's magnitudes are
        // those of the values fitted.
        coarse.energy = 0;
        for (std::complex<double>& c : coarse.coefficients) {
            c = std::complex<double>(std::complex<float>(c));
            coarse.energy += std::norm(c);
        }
        std::vector<std::complex<double>>().swap(coarse.samples);
        std::vector<std::complex<double>>().swap(coarse.outline);
        coarse.ring.clear();
        coarse.ring.shrink_to_fit();
        coarse.ring.reserve(kept.size());
        for (const point2& p : kept)
            coarse.ring.emplace_back(static_cast<float>((p.x - coarse.centroid.x) / coarse.size),
                                     static_cast<float>((p.y - coarse.centroid.y) / coarse.size));
        out.slots[l + 1] = out.shapes.size();
        out.shapes.push_back(std::move(coarse));
    }
    return out;
}

}  // namespace

map_description describe_map_outline(const std::vector<point2>& points, int harmonics) {
    return describe_map_points(points, harmonics);
}

map_description describe_map_outline(const outline_view& points, int harmonics) {
    return describe_map_points(points, harmonics);
}

const std::vector<std::complex<float>>& map_catalogue::ring(
    std::size_t level, std::size_t index, std::vector<std::complex<float>>& scratch) const {
    const shape_descriptor& s = shape(level, index);
    if (s.ring.size() == static_cast<std::size_t>(RING_SAMPLES) || s.ring.empty()) return s.ring;
    resample_ring(s.ring, scratch);
    return scratch;
}

void map_catalogue::reserve(std::size_t outlines) {
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics_);
    shapes_.reserve(outlines * LEVEL_COUNT);
    narrow_at_.reserve(outlines * LEVEL_COUNT);
    narrow_coefficients_.reserve(outlines * (LEVEL_COUNT - 1) * width);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) {
        slots_[l].reserve(outlines);
        magnitudes_[l].reserve(outlines * width);
    }
}

std::size_t map_catalogue::memory_bytes() const {
    std::size_t bytes = shapes_.capacity() * sizeof(shape_descriptor);
    for (const shape_descriptor& s : shapes_)
        bytes += s.coefficients.capacity() * sizeof(s.coefficients[0]) +
                 s.ring.capacity() * sizeof(s.ring[0]) +
                 s.samples.capacity() * sizeof(s.samples[0]) +
                 s.outline.capacity() * sizeof(s.outline[0]);
    bytes += narrow_coefficients_.capacity() * sizeof(narrow_coefficients_[0]) +
             narrow_at_.capacity() * sizeof(std::size_t);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l)
        bytes += slots_[l].capacity() * sizeof(std::size_t) +
                 magnitudes_[l].capacity() * sizeof(float);
    return bytes;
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
    // The simplified descriptions' coefficients move to single precision
    // (already rounded to it when described).
    narrow_at_.resize(shapes_.size(), NOT_NARROWED);
    for (std::size_t slot = base + 1; slot < shapes_.size(); ++slot) {
        std::vector<std::complex<double>>& c = shapes_[slot].coefficients;
        narrow_at_[slot] = narrow_coefficients_.size();
        for (const std::complex<double>& z : c) narrow_coefficients_.emplace_back(z);
        c.clear();
        c.shrink_to_fit();
    }
}

const std::complex<double>* map_catalogue::coefficients(
    std::size_t level, std::size_t index, std::vector<std::complex<double>>& scratch) const {
    const std::size_t slot = slots_[level][index];
    if (narrow_at_[slot] == NOT_NARROWED) return shapes_[slot].coefficients.data();
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics_);
    scratch.resize(width);
    const std::complex<float>* from = narrow_coefficients_.data() + narrow_at_[slot];
    for (std::size_t k = 0; k < width; ++k) scratch[k] = std::complex<double>(from[k]);
    return scratch.data();
}

}  // namespace fdmatch
