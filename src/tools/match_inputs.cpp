// Shapes are gathered into batches as they are read and each batch is
// described on every thread, then kept in file order: describing costs far
// more than reading, and a batch bounded in points keeps memory bounded
// whatever the file holds. A map file's batch is described while the next
// is read.
#include "tools/match_inputs.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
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

// Describes and keeps one batch of map outlines on a thread of its own
// while the reader fills the next, so that reading, which is serial, is
// hidden behind describing, which runs on every core. Asked for one
// thread, it keeps each batch on the reader's.
class batch_keeper {
public:
    batch_keeper(unsigned threads, std::function<void(shape_batch&)> keep)
        : alongside_(threads != 1), keep_(std::move(keep)) {}
    ~batch_keeper() {
        if (thread_.joinable()) thread_.join();
    }
    batch_keeper(const batch_keeper&) = delete;
    batch_keeper& operator=(const batch_keeper&) = delete;

    // Hands `filled` over (leaving it empty) once the batch before is kept.
    void hand_over(shape_batch& filled) {
        wait();
        std::swap(kept_, filled);
        filled.clear();
        if (!alongside_) {
            keep_(kept_);
            return;
        }
        try {
            thread_ = start_thread([this] {
                try {
                    keep_(kept_);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            keep_(kept_);  // no thread to be had: kept on the reader's
        } catch (const std::bad_alloc&) {
            keep_(kept_);
        }
    }
    // Waits for the batch handed over last; throws what keeping it threw.
    void wait() {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    bool alongside_;
    std::function<void(shape_batch&)> keep_;
    shape_batch kept_;
    std::thread thread_;
    std::exception_ptr failure_;
};

}  // namespace

map_input read_map_input(const std::string& path, const read_options& options, int harmonics,
                         unsigned threads, bool simplified, const read_progress& progress,
                         bool note_multipolygons) {
    map_input input(harmonics);
    read_options reading = options;
    if (note_multipolygons)
        reading.geometry_sink = [&](shape_geometry& whole) {
            if (whole.multi || whole.polygons.size() > 1) input.multipolygon = true;
        };
    // Each run of outlines is kept as soon as it and those before it are
    // described, while the workers describe the rest. A same-frame match
    // compares with the outlines as read alone.
    executor workers(static_cast<int>(threads ? threads : static_cast<unsigned>(available_cores())));
    batch_keeper keeper(threads, [&](shape_batch& batch) {
        add_described(input.catalogue, batch.shapes.size(), workers, [&](std::size_t i, map_description& into) {
            into = describe_map_outline(batch.shapes[i].points, harmonics, simplified);
        });
        for (std::size_t i = 0; i < batch.shapes.size(); ++i) {
            input.index.ids.push_back(std::move(batch.shapes[i].id));
            input.index.frames.push_back(batch.frames[i]);
        }
        if (progress) progress(input.index.ids.size());
    });
    shape_batch batch;
    input.summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
        if (batch.add(shape, frame)) keeper.hand_over(batch);
    });
    keeper.hand_over(batch);
    keeper.wait();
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
