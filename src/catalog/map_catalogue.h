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
// What is kept lies in a few arrays, one row per description, so the
// search streams them: per map outline of K harmonics, the outline as read
// keeps its 2K double coefficients and its RING_SAMPLES samples in double
// (what a match's rms distance is measured on; the single-precision ring
// the alignment uses is those samples rounded, made again when asked for);
// each distinct simplified level keeps its ring as its own 8 to 32
// vertices, resampled when it is aligned, which only the shortlist's few
// are, and its 2K coefficients in single precision; a level of a few
// vertices keeps those vertices as read instead, fewer bytes than its
// coefficients, which are fitted again from them exactly when asked for,
// as its ring is made from them.
// Every description adds a row of 2K float magnitudes for the bound's scan
// and its frame (centroid, size, energy). A level that is the outline
// itself (an outline of no more vertices than the level), or that both
// ways of simplifying keep alike, is no row of its own.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "catalog/packed_array.h"
#include "catalog/shape_descriptor.h"
#include "common/outline.h"

namespace fdmatch {

class executor;

// Vertex counts of the simplified levels. Level 0 is the outline as read;
// level 1 + j keeps the farthest points down to DETAIL_LEVELS[j] vertices,
// level 1 + DETAIL_LEVELS.size() + j the area. A candidate of more than
// the last count is compared with the outline as read: at a few dozen
// vertices it keeps enough of the arc length that a level of its own
// names no other answer, and such a level would cost a detailed map
// outline more bytes than any other.
constexpr std::array<std::size_t, 3> DETAIL_LEVELS = {8, 16, 32};
constexpr std::size_t LEVEL_COUNT = 2 * DETAIL_LEVELS.size() + 1;
// A simplified level of at most this many vertices keeps them as read, in
// double precision, rather than its coefficients. A coarse candidate fits
// many map outlines at its level, each fitted again from the vertices, so
// only the smallest level is kept this way: it saves the most bytes for
// the least fitting.
constexpr std::size_t REFITTED_VERTICES = 8;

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

// What a map catalogue keeps of one description besides its rows: whether
// it is matched, its level of detail, and the frame that undoes its
// normalisation (the fields of shape_descriptor of the same names).
struct map_shape {
    bool usable = false;
    unusable_reason unusable = unusable_reason::none;  // why not, when not
    int harmonics = 0;
    std::size_t vertices = 0;
    point2 centroid{0, 0};
    double size = 0;
    double energy = 0;
};

// One map outline described at every level, in the rows the catalogue
// keeps: what a reader computes on many threads before adding in order,
// so that adding is copying. shapes[0] is the outline as read, the others
// its distinct simplified levels.
struct map_description {
    int harmonics = 0;
    std::vector<map_shape> shapes;
    std::array<std::uint8_t, LEVEL_COUNT> slots{};  // level -> shapes
    std::vector<std::complex<double>> coefficients;  // the outline's 2K
    std::vector<std::complex<double>> samples;       // RING_SAMPLES, or none when unusable
    std::vector<std::complex<float>> narrow;         // 2K per simplified level of more vertices
    std::vector<std::complex<double>> vertices;      // as read, per level of REFITTED_VERTICES or fewer
    std::vector<float> magnitudes;                   // 2K per shape
    std::vector<std::complex<float>> rings;          // normalised, per level of more vertices
    std::vector<std::uint32_t> ring_sizes;           // per simplified level
};
// `simplified` false describes the outline as read alone, for a match that
// compares at no other level (same-frame mode).
map_description describe_map_outline(const std::vector<point2>& points, int harmonics, bool simplified = true);
map_description describe_map_outline(const outline_view& points, int harmonics, bool simplified = true);

class map_catalogue {
public:
    explicit map_catalogue(int harmonics = 32);

    // Describes the ring at every level and keeps it; indexes follow the
    // order of adding.
    void add(const std::vector<point2>& points);
    // Keeps a map outline described with this catalogue's harmonic count.
    void add(const map_description& described);

    // Room for `outlines` map outlines with every level distinct, so that
    // the arrays are never moved while they grow. Room past what is filled
    // is address space only: its pages are never touched.
    void reserve(std::size_t outlines);

    std::size_t size() const { return slots_[0].size(); }
    int harmonics() const { return harmonics_; }
    // Map outline `index` at `level`: the outline as read when it has no
    // more vertices than the level. Two levels that are one description
    // give the same object.
    const map_shape& shape(std::size_t level, std::size_t index) const {
        return shapes_[slots_[level][index]];
    }
    // Its 2K coefficients: the outline as read's in place; a simplified
    // level's in single precision, widened into `scratch` (fitted again
    // from its vertices, to the same values, for a level of a few).
    const std::complex<double>* coefficients(std::size_t level, std::size_t index,
                                             std::vector<std::complex<double>>& scratch) const;
    // Its ring of RING_SAMPLES points for the alignment, made in `scratch`:
    // the outline's samples rounded to single precision, or a simplified
    // level's vertices in its normalised frame, in single precision,
    // resampled. Empty for an unusable outline.
    const std::vector<std::complex<float>>& ring(std::size_t level, std::size_t index,
                                                 std::vector<std::complex<float>>& scratch) const;
    // The outline as read as a description: its frame, coefficients,
    // samples and single-precision ring (no vertices), for measuring a
    // match on it.
    shape_descriptor outline_as_read(std::size_t index) const;
    // The outline's RING_SAMPLES samples in double, in the normalised
    // frame; null for an unusable outline.
    const std::complex<double>* samples(std::size_t index) const;
    // Heap bytes the catalogue's arrays hold, for measuring the cost per
    // outline: their filled part, which is what is resident (room reserved
    // past it is never touched).
    std::size_t memory_bytes() const;
    // The catalogue as bytes (catalogue_bytes.cpp: a magic, the format
    // version, the byte order, then every array bit for bit), and back:
    // load throws fdmatch_error naming the fault for bytes that are not
    // such a catalogue, of another version or byte order, cut short, or
    // inconsistent.
    void save(std::vector<unsigned char>& out) const;
    static map_catalogue load(const unsigned char* bytes, std::size_t size);
    // The same, checked alike, with every array that lies in the bytes at
    // its values' alignment viewed where it lies rather than copied (the
    // descriptions' frames are always copied): the catalogue holds `owner`
    // when it views any, and the bytes must stay unchanged as long as it
    // does. Adding to it copies each array it changes first.
    static map_catalogue load_view(const unsigned char* bytes, std::size_t size,
                                   std::shared_ptr<const void> owner);
    // Bytes of the arrays viewed in the bytes loaded from (none once
    // every array is copied), counted in memory_bytes too.
    std::size_t viewed_bytes() const;

    // Its unit magnitude vector, 2K values.
    const float* magnitudes(std::size_t level, std::size_t index) const {
        return magnitudes_.data() + slots_[level][index] * width();
    }
    // The outline as read's row for the magnitude bound's scan, SCAN_WIDTH
    // values (magnitude_bound.h), marked with whether it is matched. Made
    // from the magnitudes, so never saved.
    const float* scan_row(std::size_t index) const { return scan_rows_.data() + index * SCAN_ROW; }

private:
    std::size_t width() const { return 2 * static_cast<std::size_t>(harmonics_); }
    // Description `slot` of map outline `index` is its outline as read when
    // it is the outline's first (slots_[0]); else it is simplified level
    // number slot - index - 1, counting every outline's simplified levels
    // in order, as each outline's descriptions are added together.
    bool simplified(std::size_t slot, std::size_t index) const { return slot != slots_[0][index]; }
    // Whether a simplified level of `vertices` keeps them rather than its
    // coefficients.
    static bool refitted(std::size_t vertices) { return vertices <= REFITTED_VERTICES; }
    // Where the rows of the simplified levels from level_rows_.size() on
    // start, from their vertex counts; false when narrow_ and vertices_
    // do not hold exactly those rows.
    bool add_level_rows();
    static map_catalogue read(const unsigned char* bytes, std::size_t size, bool viewed);
    // The scan rows of the outlines from `outline` on, from their magnitudes.
    void add_scan_rows(std::size_t outline);
    static constexpr std::size_t SCAN_ROW = 16;

    int harmonics_;
    packed_array<map_shape> shapes_;                              // every description
    std::array<packed_array<std::uint32_t>, LEVEL_COUNT> slots_;  // per level, map -> shapes_
    packed_array<float> magnitudes_;                              // 2K per description
    packed_array<float> scan_rows_;                               // SCAN_ROW per map outline
    packed_array<std::complex<double>> coefficients_;             // 2K per map outline
    packed_array<std::complex<double>> samples_;                  // RING_SAMPLES per map outline
    packed_array<std::complex<float>> narrow_;                    // 2K per simplified level of more vertices
    packed_array<std::complex<float>> rings_;                     // per level of more vertices, normalised
    packed_array<std::complex<double>> vertices_;                 // as read, per level of REFITTED_VERTICES or fewer
    // Per simplified level, where its vertices start counting every
    // level's, whether in rings_ or vertices_, and the end.
    packed_array<std::uint64_t> ring_starts_;
    // Per simplified level, where its rows start: for a level of more
    // vertices than REFITTED_VERTICES its row of narrow_ and its vertices
    // in rings_, else its vertices in vertices_. Made from the vertex
    // counts, so never saved.
    struct level_row {
        std::uint64_t row;
        std::uint64_t ring;
    };
    packed_array<level_row> level_rows_;
    std::shared_ptr<const void> bytes_;  // what holds the bytes the arrays view, if any
};

// Map outlines 0 .. count - 1 described on `workers` (describe(i, into)
// describes outline i into `into`) and added to `out` in order, a run of
// up to 64 at a time: a small outline is described in microseconds, and
// handing each over alone would keep the threads waiting on the one that
// adds. Runs are shorter when there are too few to keep every worker busy,
// and no more than a few runs of descriptions are held at once.
using map_describer = std::function<void(std::size_t outline, map_description& into)>;
void add_described(map_catalogue& out, std::size_t count, executor& workers, const map_describer& describe);

}  // namespace fdmatch
