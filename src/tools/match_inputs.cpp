// Shapes are gathered into batches as they are read and each batch is
// described on every thread, then kept in file order: describing costs far
// more than reading, and a batch bounded in points keeps memory bounded
// whatever the file holds.
#include "tools/match_inputs.h"

#include <algorithm>
#include <utility>

#include "common/executor.h"

namespace fdmatch {

namespace {

// A batch closes at this many shapes or points, whichever comes first: large
// enough to keep every thread busy, small enough to cost a few megabytes.
constexpr std::size_t BATCH_SHAPES = 1024;
constexpr std::size_t BATCH_POINTS = std::size_t(1) << 18;

// Runs describe(i) for i < count on up to `threads` threads (0: every core
// the process may run on); each call writes only its own slot.
template <typename describer>
void describe_in_parallel(std::size_t count, unsigned threads, describer describe) {
    const std::size_t wanted = threads ? threads : static_cast<std::size_t>(available_cores());
    for_each_item(static_cast<int>(count), static_cast<int>(std::min<std::size_t>(wanted, count)),
                  [&](int i, int) { describe(static_cast<std::size_t>(i)); });
}

// Collects shapes and hands each full batch, and the last one, to `flush`.
class shape_batch {
public:
    std::vector<outline> shapes;
    std::vector<shape_frame> frames;

    bool add(outline& shape, const shape_frame& frame) {
        points_ += shape.points.size();
        shapes.push_back(std::move(shape));
        frames.push_back(frame);
        return shapes.size() >= BATCH_SHAPES || points_ >= BATCH_POINTS;
    }
    void clear() {
        shapes.clear();
        frames.clear();
        points_ = 0;
    }

private:
    std::size_t points_ = 0;
};

}  // namespace

map_input read_map_input(const std::string& path, const read_options& options, int harmonics,
                         unsigned threads, const read_progress& progress, bool note_multipolygons) {
    map_input input(harmonics);
    read_options reading = options;
    if (note_multipolygons)
        reading.geometry_sink = [&](shape_geometry& whole) {
            if (whole.multi || whole.polygons.size() > 1) input.multipolygon = true;
        };
    shape_batch batch;
    std::vector<map_description> described;
    const auto flush = [&] {
        described.assign(batch.shapes.size(), map_description{});
        describe_in_parallel(batch.shapes.size(), threads, [&](std::size_t i) {
            described[i] = describe_map_outline(batch.shapes[i].points, harmonics);
        });
        for (std::size_t i = 0; i < batch.shapes.size(); ++i) {
            input.catalogue.add(std::move(described[i]));
            input.index.ids.push_back(std::move(batch.shapes[i].id));
            input.index.frames.push_back(batch.frames[i]);
        }
        batch.clear();
        if (progress) progress(input.index.ids.size());
    };
    input.summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
        if (batch.add(shape, frame)) flush();
    });
    flush();
    input.index.crs = input.summary.crs;
    return input;
}

candidate_input read_candidate_input(const std::string& path, const read_options& options,
                                     int harmonics, unsigned threads, bool keep_geometry,
                                     const read_progress& progress) {
    candidate_input input;
    read_options reading = options;
    if (keep_geometry)
        reading.geometry_sink = [&](shape_geometry& whole) { input.geometries.push_back(std::move(whole)); };
    shape_batch batch;
    const auto flush = [&] {
        const std::size_t first = input.descriptors.size();
        input.descriptors.resize(first + batch.shapes.size());
        describe_in_parallel(batch.shapes.size(), threads, [&](std::size_t i) {
            input.descriptors[first + i] = describe_outline(batch.shapes[i].points, harmonics);
        });
        for (std::size_t i = 0; i < batch.shapes.size(); ++i) {
            input.ids.push_back(batch.shapes[i].id);
            input.frames.push_back(batch.frames[i]);
        }
        batch.clear();
        if (progress) progress(input.ids.size());
    };
    input.summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
        if (batch.add(shape, frame)) flush();
    });
    flush();
    return input;
}

read_summary read_candidate_batches(const std::string& path, const read_options& options, int harmonics,
                                    unsigned threads, const candidate_batch& consume) {
    shape_batch batch;
    candidate_input described;
    std::size_t first = 0;
    const auto flush = [&] {
        if (batch.shapes.empty()) return;
        described.descriptors.assign(batch.shapes.size(), shape_descriptor{});
        describe_in_parallel(batch.shapes.size(), threads, [&](std::size_t i) {
            described.descriptors[i] = describe_outline(batch.shapes[i].points, harmonics);
        });
        described.ids.clear();
        for (outline& shape : batch.shapes) described.ids.push_back(std::move(shape.id));
        described.frames = batch.frames;
        const std::size_t count = batch.shapes.size();
        batch.clear();
        consume(described, first);
        first += count;
    };
    read_options reading = options;
    reading.geometry_sink = nullptr;
    const read_summary summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
        if (batch.add(shape, frame)) flush();
    });
    flush();
    return summary;
}

}  // namespace fdmatch
