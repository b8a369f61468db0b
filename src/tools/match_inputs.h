// The two inputs of the match command, read one shape at a time: the map
// file kept only as descriptors (and the few numbers per shape the outputs
// need), so memory follows the number of map shapes, not the size of the
// file; the candidates whole, or a batch at a time and then dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "formats/match_writer.h"
#include "formats/shape_reader.h"

namespace fdmatch {

class executor;

// The most shapes a batch of either input holds (it closes sooner when
// its points pass a bound): enough to keep every thread busy, few enough
// to cost a few megabytes.
constexpr std::size_t SHAPE_BATCH = 1024;

// Told how many shapes have been read so far, after each batch.
using read_progress = std::function<void(std::size_t shapes)>;

struct map_input {
    explicit map_input(int harmonics) : catalogue(harmonics) {}
    map_catalogue catalogue;
    map_shape_index index;  // ids and frames by map index, and the system
    read_summary summary;
    // Only when asked for: whether any map shape came from a MultiPolygon
    // (or a feature of several polygons), so a layer written beside the
    // map is one too.
    bool multipolygon = false;
};

struct candidate_input {
    std::vector<std::string> ids;
    std::vector<shape_descriptor> descriptors;
    // Only when asked for: each shape's whole geometry and frame from the
    // read that described it, for a layer that writes the shapes back
    // (never looked up again by id, which may repeat or change).
    std::vector<shape_geometry> geometries;
    std::vector<shape_frame> frames;
    read_summary summary;
};

// Reads the map file into a catalogue of `harmonics`, describing shapes on
// `threads` threads (0: every core) a bounded batch at a time; `simplified`
// false describes each shape as read alone, for a match that compares at
// no other level (same-frame mode). Throws fdmatch_error as read_shapes
// does.
map_input read_map_input(const std::string& path, const read_options& options, int harmonics,
                         unsigned threads, bool simplified = true, const read_progress& progress = {},
                         bool note_multipolygons = false);

// Reads the candidate file the same way; `keep_geometry` keeps every
// shape's whole geometry too.
candidate_input read_candidate_input(const std::string& path, const read_options& options,
                                     int harmonics, unsigned threads, bool keep_geometry,
                                     const read_progress& progress = {});

// Reads the candidate file a batch at a time: each batch (its ids,
// descriptors and frames; no geometry) is described on `workers` and handed
// to `batch` with the index of its first candidate, then dropped, so memory
// does not grow with the number of candidates. With more than one worker a
// batch is described and handed over on a thread of its own while the next
// is read, so `batch` runs on one thread at a time, in file order, and may
// use `workers` itself. Returns the read's summary.
using candidate_batch = std::function<void(candidate_input& batch, std::size_t first)>;
read_summary read_candidate_batches(const std::string& path, const read_options& options, int harmonics,
                                    executor& workers, const candidate_batch& batch);

// The candidate file read on a thread of its own from the moment this is
// made, its shapes held (no more than a bound of points and shapes) until
// read_candidate_batches takes them up: so it is read while the map file
// is. What the read says or throws (notes, a refusal) is kept and comes out
// of read_candidate_batches where the read would have said it. Made from
// the map reader's `opened`, with the map's system as `options.target`.
// For a file that can be read again (can_read_again), not a stream, which
// might never end if the map file were refused.
class candidate_read_ahead {
public:
    candidate_read_ahead(const std::string& path, const read_options& options);
    ~candidate_read_ahead();  // stops the read and waits for it
    candidate_read_ahead(const candidate_read_ahead&) = delete;
    candidate_read_ahead& operator=(const candidate_read_ahead&) = delete;

    struct state;

private:
    friend read_summary read_candidate_batches(candidate_read_ahead& ahead, int harmonics, executor& workers,
                                               const candidate_batch& batch);
    std::unique_ptr<state> state_;
};

// As above, the shapes taken from `ahead`; once.
read_summary read_candidate_batches(candidate_read_ahead& ahead, int harmonics, executor& workers,
                                    const candidate_batch& batch);

}  // namespace fdmatch
