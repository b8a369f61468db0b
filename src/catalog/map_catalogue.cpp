/*
 * Turns map outlines into rows of flat arrays and reads them back per level and outline.
 * describe_map_points computes everything about one outline without touching the catalogue, so
 * add_described can run it on many threads while map_catalogue::add only checks and appends. Each
 * outline's descriptions sit together in shapes_, the outline as read first, and the arithmetic
 * that finds a simplified level's rows rests on that order. ring and coefficients then either read
 * a stored row or rebuild it from the few vertices kept, rounding as was done when the level was
 * described.
 */
#include "catalog/map_catalogue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "catalog/magnitude_bound.h"
#include "catalog/ring_simplification.h"
#include "catalog/shape_descriptor.h"
#include "common/executor.h"

namespace fdmatch {

// Takes the first count that holds the vertices, relying on DETAIL_LEVELS being in ascending
// order. For 12 vertices that is 16, at l = 1, giving levels 2 (farthest points) and 5 (area).
candidate_levels levels_for(std::size_t vertices) {
    for (std::size_t l = 0; l < DETAIL_LEVELS.size(); ++l)
        if (vertices <= DETAIL_LEVELS[l]) return {2, {1 + l, 1 + DETAIL_LEVELS.size() + l}};
    // More than 32 vertices: count is 1, so the second level entry is only filler.
    return {1, {0, 0}};
}

void unit_magnitudes(const shape_descriptor& shape, float* out) {
    const std::size_t count = shape.coefficients.size();
    // The energy is the sum of the squared magnitudes, so its root is the vector's length:
    // magnitudes 3 and 4 have energy 25 and become 0.6 and 0.8. An unusable shape is never divided
    // by it.
    const double norm = std::sqrt(shape.energy);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = shape.usable ? static_cast<float>(std::abs(shape.coefficients[k]) / norm) : 0.0f;
}

map_catalogue::map_catalogue(int harmonics) : harmonics_(harmonics) {}

namespace {

// The values are given by position, so their order must follow the fields of map_shape.
map_shape frame_of(const shape_descriptor& d) {
    return {d.usable, d.unusable, d.harmonics, d.vertices, d.centroid, d.size, d.energy};
}

void add_magnitudes(map_description& out, const shape_descriptor& d) {
    // The old size is where the new row starts; the pointer is taken only after the resize, which
    // may move the array.
    const std::size_t at = out.magnitudes.size();
    out.magnitudes.resize(at + d.coefficients.size());
    unit_magnitudes(d, out.magnitudes.data() + at);
}

// A vertex of a simplified level in the level's own frame, as its ring
// keeps it.
std::complex<float> normalised(const point2& p, const point2& centroid, double size) {
    // Works in double and rounds once at the end. Stored rings and those remade from kept vertices
    // both pass through here, so they are rounded alike.
    return {static_cast<float>((p.x - centroid.x) / size), static_cast<float>((p.y - centroid.y) / size)};
}

// Compares exactly and in order, and lists of different lengths are unequal. The same ring started
// at another vertex counts as different, which costs a row of its own but changes no answer's
// meaning.
bool same_points(const std::vector<point2>& a, const std::vector<point2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const point2& p, const point2& q) { return p.x == q.x && p.y == q.y; });
}

template <typename ring_points>
map_description describe_map_points(const ring_points& points, int harmonics, bool simplified) {
    // Shape 0 is written first, then each distinct simplified level appends one shape, one ring
    // size, one row of magnitudes and either vertices or a narrow row with a ring.
    // map_catalogue::add checks these counts against each other.
    map_description out;
    out.harmonics = harmonics;
    const shape_descriptor read = describe_outline(points, harmonics);
    out.shapes.push_back(frame_of(read));
    out.coefficients = read.coefficients;
    out.samples = read.samples;
    add_magnitudes(out, read);
    // Every level starts out as the outline itself, so a level skipped below needs no further
    // handling: its slot stays 0.
    out.slots.fill(0);
    if (!read.usable || !simplified) return out;
    const std::vector<point2> ring = cleaned_ring(points);
    const std::size_t counts = DETAIL_LEVELS.size();
    std::array<std::vector<point2>, DETAIL_LEVELS.size()> farthest;  // what each count kept that way
    // The first half of the passes keeps the farthest points, the second half the area, and pass l
    // fills level l + 1. The farthest pass for a count must come first, as the area pass compares
    // itself with it.
    for (std::size_t l = 0; l < 2 * counts; ++l) {
        const std::size_t target = DETAIL_LEVELS[l % counts];
        // Nothing to drop: a ring of 20 vertices is simplified to 8 and 16, while levels 3 and 6
        // stay the outline as read.
        if (ring.size() <= target) continue;
        const std::vector<point2> kept = cleaned_ring(
            l < counts ? farthest_point_ring(ring, target) : simplified_ring(ring, target));
        // Both ways may keep the same vertices (a count near the outline's
        // own often leaves a choice only of which few to drop): one
        // description, as for a level that is the outline itself.
        if (l >= counts && out.slots[l - counts + 1] != 0 && same_points(kept, farthest[l - counts])) {
            // Pass l = 4 is level 5, and its twin by farthest points is level 2, which is l -
            // counts + 1. Slot 0 there means the twin has no description of its own to share.
            out.slots[l + 1] = out.slots[l - counts + 1];
            continue;
        }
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
            // The choice goes by the vertices left after cleaning, not by the target. The same
            // test decides below between vertices and ring, and again in the catalogue through
            // refitted, so all must agree.
            if (kept.size() > REFITTED_VERTICES) out.narrow.emplace_back(c);
        }
        // A few vertices hold the simplified ring exactly; its resampling
        // is made again for the few alignments that need it.
        if (kept.size() <= REFITTED_VERTICES)
            for (const point2& p : kept) out.vertices.emplace_back(p.x, p.y);
        else
            for (const point2& p : kept) out.rings.push_back(normalised(p, coarse.centroid, coarse.size));
        out.ring_sizes.push_back(static_cast<std::uint32_t>(kept.size()));
        // Taken before the push, so the size is the index the new shape is about to get.
        out.slots[l + 1] = static_cast<std::uint8_t>(out.shapes.size());
        out.shapes.push_back(frame_of(coarse));
        add_magnitudes(out, coarse);
        // Kept only once the level has a slot; a collapsed one never gets here.
        if (l < counts) farthest[l] = kept;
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

// Each path fills and returns `scratch`, so the result lasts only until the caller reuses that
// vector.
const std::vector<std::complex<float>>& map_catalogue::ring(
    std::size_t level, std::size_t index, std::vector<std::complex<float>>& scratch) const {
    const std::size_t slot = slots_[level][index];
    if (simplified(slot, index)) {
        // Before this slot lie index + 1 outlines as read, and the rest are simplified levels. If
        // outline 0 has slots 0 to 2 and outline 1 starts at slot 3, slot 4 gives 4 - 1 - 1 = 2,
        // after outline 0's levels 0 and 1.
        const std::size_t j = slot - index - 1;
        const std::size_t count = ring_starts_[j + 1] - ring_starts_[j];
        const level_row& at = level_rows_[j];
        std::vector<std::complex<float>> vertices;
        if (refitted(count)) {
            // The kept vertices are in the map's own coordinates, so the stored frame has to be
            // applied before resampling.
            const map_shape& frame = shapes_[slot];
            vertices.reserve(count);
            for (std::size_t v = 0; v < count; ++v) {
                const std::complex<double> p = vertices_[at.row + v];
                vertices.push_back(normalised({p.real(), p.imag()}, frame.centroid, frame.size));
            }
        } else {
            vertices.assign(rings_.data() + at.ring, rings_.data() + at.ring + count);
        }
        resample_ring(vertices, scratch);
        return scratch;
    }
    // Cleared before the samples are looked up, so an unusable outline gives an empty ring and not
    // the last caller's points.
    scratch.clear();
    const std::complex<double>* from = samples(index);
    if (!from) return scratch;
    scratch.reserve(RING_SAMPLES);
    for (int s = 0; s < RING_SAMPLES; ++s)
        scratch.emplace_back(static_cast<float>(from[s].real()), static_cast<float>(from[s].imag()));
    return scratch;
}

// Unusable outlines hold a row here too, which is why the index alone finds the place.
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
    // For an unusable outline the samples and ring stay empty, while its coefficients are still
    // copied.
    if (const std::complex<double>* from = samples(index)) {
        d.samples.assign(from, from + RING_SAMPLES);
        ring(0, index, d.ring);
    }
    return d;
}

// Sized for the largest case: per outline, 2 * (8 + 16 + 32) = 112 simplified vertices, of which
// 16 go to vertices_ and 96 to rings_, with 4 narrow rows for the two larger counts. ring_starts_
// needs one entry more than there are levels, for the end.
void map_catalogue::reserve(std::size_t outlines) {
    const std::size_t width = this->width();
    const std::size_t simplified = outlines * (LEVEL_COUNT - 1);
    shapes_.reserve(outlines * LEVEL_COUNT);
    magnitudes_.reserve(outlines * LEVEL_COUNT * width);
    scan_rows_.reserve(outlines * SCAN_ROW);
    coefficients_.reserve(outlines * width);
    samples_.reserve(outlines * static_cast<std::size_t>(RING_SAMPLES));
    std::size_t vertices = 0, kept_vertices = 0, narrow_rows = 0;
    for (std::size_t count : DETAIL_LEVELS) {
        vertices += 2 * count;
        if (refitted(count))
            kept_vertices += 2 * count;
        else
            narrow_rows += 2;
    }
    narrow_.reserve(outlines * narrow_rows * width);
    vertices_.reserve(outlines * kept_vertices);
    rings_.reserve(outlines * (vertices - kept_vertices));
    ring_starts_.reserve(simplified + 1);
    level_rows_.reserve(simplified);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) slots_[l].reserve(outlines);
}

std::size_t map_catalogue::memory_bytes() const {
    std::size_t bytes = shapes_.size() * sizeof(map_shape) + magnitudes_.size() * sizeof(float) +
                        scan_rows_.size() * sizeof(float) +
                        coefficients_.size() * sizeof(coefficients_[0]) +
                        samples_.size() * sizeof(samples_[0]) + narrow_.size() * sizeof(narrow_[0]) +
                        rings_.size() * sizeof(rings_[0]) +
                        ring_starts_.size() * sizeof(ring_starts_[0]) +
                        vertices_.size() * sizeof(vertices_[0]) +
                        level_rows_.size() * sizeof(level_rows_[0]);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) bytes += slots_[l].size() * sizeof(std::uint32_t);
    return bytes;
}

// The scan rows and level rows are left out because they are made here from the other arrays, not
// viewed in loaded bytes.
std::size_t map_catalogue::viewed_bytes() const {
    const auto viewed = [](const auto& values) {
        return values.owns_values() ? 0 : values.size() * sizeof(values[0]);
    };
    std::size_t bytes = viewed(shapes_) + viewed(magnitudes_) + viewed(coefficients_) + viewed(samples_) +
                        viewed(narrow_) + viewed(rings_) + viewed(ring_starts_) + viewed(vertices_);
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) bytes += viewed(slots_[l]);
    return bytes;
}

void map_catalogue::add(const std::vector<point2>& points) {
    add(describe_map_outline(points, harmonics_));
}

// Every check comes before the first append, so a description refused here leaves the catalogue as
// it was.
void map_catalogue::add(const map_description& described) {
    const std::size_t width = this->width();
    if (described.harmonics != harmonics_ || described.coefficients.size() != width)
        throw std::invalid_argument("map_catalogue: outline described with another harmonic count");
    const std::size_t count = described.shapes.size();
    // The test for at least one shape comes first, as count - 1 would wrap for none.
    bool whole = count >= 1 && described.magnitudes.size() == count * width &&
                 described.ring_sizes.size() == count - 1;
    std::size_t narrow_rows = 0, kept_vertices = 0, ring_vertices = 0;
    // Stops as soon as `whole` fails, so ring_sizes is not read past its end. With K = 32 and ring
    // sizes 8 and 16, the totals must be 64 narrow values, 8 vertices and 16 ring points.
    for (std::size_t j = 0; whole && j + 1 < count; ++j) {
        const std::uint32_t vertices = described.ring_sizes[j];
        whole = vertices > 0;
        if (refitted(vertices)) {
            kept_vertices += vertices;
        } else {
            ++narrow_rows;
            ring_vertices += vertices;
        }
    }
    whole = whole && described.narrow.size() == narrow_rows * width &&
            described.vertices.size() == kept_vertices && described.rings.size() == ring_vertices;
    for (std::uint8_t slot : described.slots) whole = whole && slot < count;
    if (!whole) throw std::invalid_argument("map_catalogue: a map description's rows do not agree");
    const std::size_t base = shapes_.size();
    // slots_ holds positions in shapes_ as 32-bit numbers, so the total must fit one.
    if (base + described.shapes.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("map_catalogue: more descriptions than one catalogue holds");
    // The leading 0 lets level j always span ring_starts_[j] to ring_starts_[j + 1].
    if (ring_starts_.empty()) ring_starts_.push_back(0);
    shapes_.append(described.shapes.data(), count);
    // A description's own slots become positions in the whole catalogue. With 10 shapes held
    // already, slots 0, 1, 2 are stored as 10, 11, 12.
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l)
        slots_[l].push_back(static_cast<std::uint32_t>(base + described.slots[l]));
    magnitudes_.append(described.magnitudes.data(), described.magnitudes.size());
    // Reads the new slot, shape and magnitudes, so it must follow their appends.
    add_scan_rows(slots_[0].size() - 1);
    coefficients_.append(described.coefficients.data(), width);
    // An outline without samples still takes up a full row, or every later outline's samples would
    // be found at the wrong place.
    if (described.samples.size() == static_cast<std::size_t>(RING_SAMPLES))
        samples_.append(described.samples.data(), RING_SAMPLES);
    else
        samples_.resize(samples_.size() + RING_SAMPLES);
    narrow_.append(described.narrow.data(), described.narrow.size());
    vertices_.append(described.vertices.data(), described.vertices.size());
    rings_.append(described.rings.data(), described.rings.size());
    for (std::uint32_t vertices : described.ring_sizes) ring_starts_.push_back(ring_starts_.back() + vertices);
    // Comes last because it works back from the ends of narrow_, vertices_, rings_ and
    // ring_starts_.
    add_level_rows();
}

// Handles only the levels that have no row yet. If the arrays end at 5 narrow rows, 40 vertices
// and 100 ring points and the new levels have 8 and 16 vertices, the last gets row 4 and ring 84,
// then the one before it gets vertices from 32.
bool map_catalogue::add_level_rows() {
    const std::size_t width = this->width();
    const auto& starts = std::as_const(ring_starts_);
    const std::size_t first = level_rows_.size();
    const std::size_t levels = starts.empty() ? 0 : starts.size() - 1;
    if (levels < first || narrow_.size() % width != 0) return false;
    level_rows_.resize(levels);
    // Back from where the rows end, as each level's are appended in turn.
    std::uint64_t narrow_end = narrow_.size() / width, vertices_end = vertices_.size(), rings_end = rings_.size();
    for (std::size_t j = levels; j-- > first;) {
        const std::uint64_t vertices = starts[j + 1] - starts[j];
        if (refitted(vertices)) {
            if (vertices > vertices_end) return false;
            vertices_end -= vertices;
            level_rows_[j] = {vertices_end, 0};
        } else {
            // Checked before subtracting, since these counts are unsigned and would wrap below
            // zero.
            if (narrow_end == 0 || vertices > rings_end) return false;
            rings_end -= vertices;
            level_rows_[j] = {--narrow_end, rings_end};
        }
    }
    // Starting from no levels, every row must have been claimed. Otherwise what remains belongs to
    // earlier levels and is not checked again.
    return first > 0 || (narrow_end == 0 && vertices_end == 0 && rings_end == 0);
}

// Rows are appended, so `outline` must be the number of outlines that already have a scan row.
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

// The pointer leads either into the catalogue or into `scratch`, so it must not be used once
// either changes. `scratch` is left alone for the outline as read.
const std::complex<double>* map_catalogue::coefficients(
    std::size_t level, std::size_t index, std::vector<std::complex<double>>& scratch) const {
    const std::size_t slot = slots_[level][index];
    const std::size_t width = this->width();
    // One row per outline, not per description, hence the index and not the slot.
    if (!simplified(slot, index)) return coefficients_.data() + index * width;
    const std::size_t j = slot - index - 1;
    const std::size_t vertices = ring_starts_[j + 1] - ring_starts_[j];
    if (refitted(vertices)) {
        // Fitted again as the level was described, and rounded alike: each
        // value stored in single precision and read back, as a kept row
        // is (a loop that only rounds and widens in place, GCC 12's
        // vectoriser drops whole at -O2).
        ring_coefficients(vertices_.data() + level_rows_[j].row, vertices, harmonics_, scratch);
        std::complex<float> rounded[64];
        // Goes in blocks of 64 to keep the buffer at a fixed size: 40 harmonics give 80 values,
        // done as 64 and then 16.
        for (std::size_t at = 0; at < width; at += 64) {
            const std::size_t run = std::min<std::size_t>(64, width - at);
            for (std::size_t k = 0; k < run; ++k) rounded[k] = std::complex<float>(scratch[at + k]);
            for (std::size_t k = 0; k < run; ++k) scratch[at + k] = std::complex<double>(rounded[k]);
        }
        return scratch.data();
    }
    scratch.resize(width);
    // Here `row` counts whole rows of narrow_; for a refitted level it counts single vertices.
    const std::complex<float>* from = narrow_.data() + level_rows_[j].row * width;
    for (std::size_t k = 0; k < width; ++k) scratch[k] = std::complex<double>(from[k]);
    return scratch.data();
}

void add_described(map_catalogue& out, std::size_t count, executor& workers, const map_describer& describe) {
    if (count == 0) return;
    constexpr std::size_t LONGEST_RUN = 64;
    const std::size_t slots = 4 * static_cast<std::size_t>(workers.threads());
    // With 4 threads there are 16 slots, so 1000 outlines go in runs of 62: 17 runs, the last
    // holding 8.
    const std::size_t run = std::clamp<std::size_t>(count / slots, 1, LONGEST_RUN);
    const std::size_t runs = (count + run - 1) / run;
    // The run number is handed over as an int, so it has to fit one.
    if (runs > static_cast<std::size_t>(INT_MAX))
        throw std::invalid_argument("catalogue: more map outlines than one build takes");
    std::vector<std::vector<map_description>> held(slots);
    workers.in_order(
        static_cast<int>(runs), static_cast<int>(slots),
        [&](int r, int, int slot) {
            std::vector<map_description>& described = held[static_cast<std::size_t>(slot)];
            const std::size_t first = static_cast<std::size_t>(r) * run;
            // A slot is used for one run after another, and resizing keeps the descriptions
            // already there. `describe` must therefore replace its target whole, not append to it.
            described.resize(std::min(run, count - first));
            for (std::size_t j = 0; j < described.size(); ++j) describe(first + j, described[j]);
        },
        [&](int, int slot) {
            // Adding in run order, and in order within a run, is what makes an outline's index in
            // an empty `out` equal its number here.
            for (const map_description& d : held[static_cast<std::size_t>(slot)]) out.add(d);
        });
}

}  // namespace fdmatch
