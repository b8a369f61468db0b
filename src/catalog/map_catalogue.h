// The map side of a catalogue match, filled one outline at a time so that a
// reader never holds more than the descriptors and the outline being read.
//
// A coarse candidate (a dozen vertices where the map outline has hundreds)
// keeps the shape but not the arc-length parametrisation: the map's small
// wiggles hold much of its length. So each map outline is also described
// simplified to a few levels of detail, two ways (keeping the farthest
// points, as Douglas-Peucker does, and keeping the area, as
// Visvalingam-Whyatt does: a coarse candidate may come from either), and a
// candidate is compared with every map outline at the finest level no finer
// than its own, both ways, the better counting.
//
// Memory per map outline of K harmonics (an outline of more than 64
// vertices has LEVEL_COUNT descriptions; one of 8 vertices or fewer has
// one): the outline as read keeps 2K double coefficients, a ring of
// RING_SAMPLES float points and the same samples in double (what a match's
// rms distance is measured on); each simplified level keeps its 2K
// coefficients in single precision and its ring as its own 8 to 64
// vertices, resampled when it is aligned, which only the shortlist's few
// are; every level adds a row of 2K float magnitudes for the bound's scan.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include "catalog/shape_descriptor.h"
#include "common/outline.h"

namespace fdmatch {

// Vertex counts of the simplified levels. Level 0 is the outline as read;
// level 1 + j keeps the farthest points down to DETAIL_LEVELS[j] vertices,
// level 1 + DETAIL_LEVELS.size() + j the area.
constexpr std::array<std::size_t, 4> DETAIL_LEVELS = {8, 16, 32, 64};
constexpr std::size_t LEVEL_COUNT = 2 * DETAIL_LEVELS.size() + 1;

// The levels a candidate of `vertices` vertices is compared at: the two of
// the smallest count holding at least as many, else level 0 alone.
struct candidate_levels {
    std::size_t count;
    std::size_t level[2];
};
candidate_levels levels_for(std::size_t vertices);

// |c_k| over the 2K coefficients scaled to unit length (all zero for an
// unusable shape): invariant to rotation, start point and size.
void unit_magnitudes(const shape_descriptor& shape, float* out);

// One map outline described at every level, ready to be kept; what a
// reader may compute on many threads before adding in order.
struct map_description {
    std::vector<shape_descriptor> shapes;         // each distinct description once
    std::array<std::size_t, LEVEL_COUNT> slots{};  // level -> shapes
};
map_description describe_map_outline(const std::vector<point2>& points, int harmonics);
map_description describe_map_outline(const outline_view& points, int harmonics);

class map_catalogue {
public:
    explicit map_catalogue(int harmonics = 32);

    // Describes the ring at every level and keeps it; indexes follow the
    // order of adding.
    void add(const std::vector<point2>& points);
    // Keeps a map outline described with this catalogue's harmonic count.
    void add(map_description described);

    // Room for `outlines` map outlines of more than 64 vertices, so that a
    // reader that knows the count holds no spare capacity.
    void reserve(std::size_t outlines);

    std::size_t size() const { return slots_[0].size(); }
    int harmonics() const { return harmonics_; }
    // Map outline `index` at `level`: the outline as read when it has no
    // more vertices than the level.
    const shape_descriptor& shape(std::size_t level, std::size_t index) const {
        return shapes_[slots_[level][index]];
    }
    // Its 2K coefficients: the shape's own for the outline as read; a
    // simplified level keeps them in single precision (its shape's
    // `coefficients` are empty), widened into `scratch`.
    const std::complex<double>* coefficients(std::size_t level, std::size_t index,
                                             std::vector<std::complex<double>>& scratch) const;
    // Its ring of RING_SAMPLES points for the alignment: the shape's own,
    // or, for a simplified level (which keeps just its vertices, in the
    // normalised frame), that ring resampled into `scratch`.
    const std::vector<std::complex<float>>& ring(std::size_t level, std::size_t index,
                                                 std::vector<std::complex<float>>& scratch) const;
    // Heap bytes held (descriptions, their coefficients and rings, the
    // magnitude rows), for measuring the cost per outline.
    std::size_t memory_bytes() const;
    // The catalogue as bytes (catalogue_bytes.cpp: a magic, the format
    // version, the byte order, then every field bit for bit), and back:
    // load throws fdmatch_error naming the fault for bytes that are not
    // such a catalogue, of another version or byte order, cut short, or
    // inconsistent.
    void save(std::vector<unsigned char>& out) const;
    static map_catalogue load(const unsigned char* bytes, std::size_t size);

    // Its unit magnitude vector, 2K values.
    const float* magnitudes(std::size_t level, std::size_t index) const {
        return magnitudes_[level].data() + index * 2 * static_cast<std::size_t>(harmonics_);
    }

private:
    int harmonics_;
    std::vector<shape_descriptor> shapes_;  // each distinct description once
    std::array<std::vector<std::size_t>, LEVEL_COUNT> slots_;  // map index -> shapes_
    // Per level, size() rows of 2K side by side for the bound's scan.
    std::array<std::vector<float>, LEVEL_COUNT> magnitudes_;
    // Per description: where its single-precision coefficients start in
    // narrow_coefficients_, or NOT_NARROWED when it keeps its own.
    static constexpr std::size_t NOT_NARROWED = static_cast<std::size_t>(-1);
    std::vector<std::size_t> narrow_at_;
    std::vector<std::complex<float>> narrow_coefficients_;
};

}  // namespace fdmatch
