#include "catalog/map_catalogue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "catalog/magnitude_bound.h"
#include "catalog/ring_simplification.h"
#include "common/executor.h"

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

map_shape frame_of(const shape_descriptor& d) {
    return {d.usable, d.unusable, d.harmonics, d.vertices, d.centroid, d.size, d.energy};
}

void add_magnitudes(map_description& out, const shape_descriptor& d) {
    const std::size_t at = out.magnitudes.size();
    out.magnitudes.resize(at + d.coefficients.size());
    unit_magnitudes(d, out.magnitudes.data() + at);
}

template <typename ring_points>
map_description describe_map_points(const ring_points& points, int harmonics, bool simplified) {
    map_description out;
    out.harmonics = harmonics;
    const shape_descriptor read = describe_outline(points, harmonics);
    out.shapes.push_back(frame_of(read));
    out.coefficients = read.coefficients;
    out.samples = read.samples;
    add_magnitudes(out, read);
    out.slots.fill(0);
    if (!read.usable || !simplified) return out;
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
        // Its coefficients are kept in single precision (a simplified level
        // only shortlists; the outline as read gives the answer's numbers):
        // rounded here, so that its energy and the bound's magnitudes are
        // those of the values fitted.
        coarse.energy = 0;
        for (std::complex<double>& c : coarse.coefficients) {
            c = std::complex<double>(std::complex<float>(c));
            coarse.energy += std::norm(c);
            out.narrow.emplace_back(c);
        }
        // A few vertices hold the simplified ring exactly; its resampling
        // is made again for the few alignments that need it.
        for (const point2& p : kept)
            out.rings.emplace_back(static_cast<float>((p.x - coarse.centroid.x) / coarse.size),
                                   static_cast<float>((p.y - coarse.centroid.y) / coarse.size));
        out.ring_sizes.push_back(static_cast<std::uint32_t>(kept.size()));
        out.slots[l + 1] = static_cast<std::uint8_t>(out.shapes.size());
        out.shapes.push_back(frame_of(coarse));
        add_magnitudes(out, coarse);
    }
    return out;
}

}  // namespace

map_description describe_map_outline(const std::vector<point2>& points, int harmonics, bool simplified) {
    return describe_map_points(points, harmonics, simplified);
}

map_description describe_map_outline(const outline_view& points, int harmonics, bool simplified) {
    return describe_map_points(points, harmonics, simplified);
}

const std::vector<std::complex<float>>& map_catalogue::ring(
    std::size_t level, std::size_t index, std::vector<std::complex<float>>& scratch) const {
    const std::size_t slot = slots_[level][index];
    if (simplified(slot, index)) {
        const std::size_t j = slot - index - 1;
        const std::vector<std::complex<float>> vertices(rings_.data() + ring_starts_[j],
                                                        rings_.data() + ring_starts_[j + 1]);
        resample_ring(vertices, scratch);
        return scratch;
    }
    scratch.clear();
    const std::complex<double>* from = samples(index);
    if (!from) return scratch;
    scratch.reserve(RING_SAMPLES);
    for (int s = 0; s < RING_SAMPLES; ++s)
        scratch.emplace_back(static_cast<float>(from[s].real()), static_cast<float>(from[s].imag()));
    return scratch;
}

const std::complex<double>* map_catalogue::samples(std::size_t index) const {
    if (!shape(0, index).usable) return nullptr;
    return samples_.data() + index * static_cast<std::size_t>(RING_SAMPLES);
}

shape_descriptor map_catalogue::outline_as_read(std::size_t index) const {
    const map_shape& s = shape(0, index);
    shape_descriptor d;
    d.usable = s.usable;
    d.unusable = s.unusable;
    d.harmonics = s.harmonics;
    d.vertices = s.vertices;
    d.centroid = s.centroid;
    d.size = s.size;
    d.energy = s.energy;
    const std::complex<double>* c = coefficients_.data() + index * width();
    d.coefficients.assign(c, c + width());
    if (const std::complex<double>* from = samples(index)) {
        d.samples.assign(from, from + RING_SAMPLES);
        ring(0, index, d.ring);
    }
    return d;
}

void map_catalogue::reserve(std::size_t outlines) {
    const std::size_t width = this->width();
    const std::size_t simplified = outlines * (LEVEL_COUNT - 1);
    shapes_.reserve(outlines * LEVEL_COUNT);
    magnitudes_.reserve(outlines * LEVEL_COUNT * width);
    scan_rows_.reserve(outlines * SCAN_ROW);
    coefficients_.reserve(outlines * width);
    samples_.reserve(outlines * static_cast<std::size_t>(RING_SAMPLES));
    narrow_.reserve(simplified * width);
    std::size_t vertices = 0;
    for (std::size_t count : DETAIL_LEVELS) vertices += 2 * count;
    rings_.reserve(outlines * vertices);
    ring_starts_.reserve(simplified + 1);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) slots_[l].reserve(outlines);
}

std::size_t map_catalogue::memory_bytes() const {
    std::size_t bytes = shapes_.size() * sizeof(map_shape) + magnitudes_.size() * sizeof(float) +
                        scan_rows_.size() * sizeof(float) +
                        coefficients_.size() * sizeof(coefficients_[0]) +
                        samples_.size() * sizeof(samples_[0]) + narrow_.size() * sizeof(narrow_[0]) +
                        rings_.size() * sizeof(rings_[0]) +
                        ring_starts_.size() * sizeof(ring_starts_[0]);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) bytes += slots_[l].size() * sizeof(std::uint32_t);
    return bytes;
}

std::size_t map_catalogue::viewed_bytes() const {
    const auto viewed = [](const auto& values) {
        return values.owns_values() ? 0 : values.size() * sizeof(values[0]);
    };
    std::size_t bytes = viewed(shapes_) + viewed(magnitudes_) + viewed(coefficients_) + viewed(samples_) +
                        viewed(narrow_) + viewed(rings_) + viewed(ring_starts_);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) bytes += viewed(slots_[l]);
    return bytes;
}

void map_catalogue::add(const std::vector<point2>& points) {
    add(describe_map_outline(points, harmonics_));
}

void map_catalogue::add(const map_description& described) {
    const std::size_t width = this->width();
    if (described.harmonics != harmonics_ || described.coefficients.size() != width)
        throw std::invalid_argument("map_catalogue: outline described with another harmonic count");
    const std::size_t count = described.shapes.size();
    bool whole = count >= 1 && described.magnitudes.size() == count * width &&
                 described.narrow.size() == (count - 1) * width &&
                 described.ring_sizes.size() == count - 1;
    for (std::uint8_t slot : described.slots) whole = whole && slot < count;
    if (!whole) throw std::invalid_argument("map_catalogue: a map description's rows do not agree");
    const std::size_t base = shapes_.size();
    if (base + described.shapes.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("map_catalogue: more descriptions than one catalogue holds");
    if (ring_starts_.empty()) ring_starts_.push_back(0);
    shapes_.append(described.shapes.data(), count);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l)
        slots_[l].push_back(static_cast<std::uint32_t>(base + described.slots[l]));
    magnitudes_.append(described.magnitudes.data(), described.magnitudes.size());
    add_scan_rows(slots_[0].size() - 1);
    coefficients_.append(described.coefficients.data(), width);
    if (described.samples.size() == static_cast<std::size_t>(RING_SAMPLES))
        samples_.append(described.samples.data(), RING_SAMPLES);
    else
        samples_.resize(samples_.size() + RING_SAMPLES);
    narrow_.append(described.narrow.data(), described.narrow.size());
    rings_.append(described.rings.data(), described.rings.size());
    for (std::uint32_t vertices : described.ring_sizes) ring_starts_.push_back(ring_starts_.back() + vertices);
}

void map_catalogue::add_scan_rows(std::size_t outline) {
    static_assert(SCAN_ROW == SCAN_WIDTH, "the catalogue's scan rows are the bound's");
    const std::size_t width = this->width();
    // Read through const references: a catalogue read in place would copy
    // an array touched through a mutable one.
    const auto& slots = std::as_const(slots_[0]);
    const auto& magnitudes = std::as_const(magnitudes_);
    const auto& shapes = std::as_const(shapes_);
    for (std::size_t i = outline; i < slots.size(); ++i) {
        const std::size_t slot = slots[i];
        float row[SCAN_ROW];
        scan_row_of(magnitudes.data() + slot * width, width / 2, shapes[slot].usable, row);
        scan_rows_.append(row, SCAN_ROW);
    }
}

const std::complex<double>* map_catalogue::coefficients(
    std::size_t level, std::size_t index, std::vector<std::complex<double>>& scratch) const {
    const std::size_t slot = slots_[level][index];
    const std::size_t width = this->width();
    if (!simplified(slot, index)) return coefficients_.data() + index * width;
    scratch.resize(width);
    const std::complex<float>* from = narrow_.data() + (slot - index - 1) * width;
    for (std::size_t k = 0; k < width; ++k) scratch[k] = std::complex<double>(from[k]);
    return scratch.data();
}

void add_described(map_catalogue& out, std::size_t count, executor& workers, const map_describer& describe) {
    if (count == 0) return;
    constexpr std::size_t LONGEST_RUN = 64;
    const std::size_t slots = 4 * static_cast<std::size_t>(workers.threads());
    const std::size_t run = std::clamp<std::size_t>(count / slots, 1, LONGEST_RUN);
    const std::size_t runs = (count + run - 1) / run;
    if (runs > static_cast<std::size_t>(INT_MAX))
        throw std::invalid_argument("catalogue: more map outlines than one build takes");
    std::vector<std::vector<map_description>> held(slots);
    workers.in_order(
        static_cast<int>(runs), static_cast<int>(slots),
        [&](int r, int, int slot) {
            std::vector<map_description>& described = held[static_cast<std::size_t>(slot)];
            const std::size_t first = static_cast<std::size_t>(r) * run;
            described.resize(std::min(run, count - first));
            for (std::size_t j = 0; j < described.size(); ++j) describe(first + j, described[j]);
        },
        [&](int, int slot) {
            for (const map_description& d : held[static_cast<std::size_t>(slot)]) out.add(d);
        });
}

}  // namespace fdmatch
