// Shapes are gathered into batches as they are read and each batch is
// described on every thread, then kept in file order: describing costs far
// more than reading, and a batch bounded in points keeps memory bounded
// whatever the file holds. Each batch is described, and a candidate batch
// matched and written, while the reader, which is serial, fills the next.
#include "tools/match_inputs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "common/executor.h"

namespace fdmatch {

namespace {

// A batch also closes at this many points, so that it costs a few
// megabytes whatever the shapes.
constexpr std::size_t BATCH_POINTS = std::size_t(1) << 18;

// The shapes read since the last batch was handed over.
class shape_batch {
public:
    std::vector<outline> shapes;
    std::vector<shape_frame> frames;

    bool add(outline& shape, const shape_frame& frame) {
        points_ += shape.points.size();
        shapes.push_back(std::move(shape));
        frames.push_back(frame);
        return shapes.size() >= SHAPE_BATCH || points_ >= BATCH_POINTS;
    }
    void clear() {
        shapes.clear();
        frames.clear();
        points_ = 0;
    }
    std::size_t points() const { return points_; }

private:
    std::size_t points_ = 0;
};

// Keeps one batch (describes it, and matches it or adds it to the
// catalogue) on a thread of its own while the reader fills the next, so
// that reading, which is serial, is hidden behind the work that runs on
// every core. Not `alongside`, it keeps each batch on the reader's thread.
class batch_keeper {
public:
    batch_keeper(bool alongside, std::function<void(shape_batch&)> keep)
        : alongside_(alongside), keep_(std::move(keep)) {}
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

// Reads `path` into batches handed to `keeper`, the last one too, and waits
// until all are kept. What keeping a batch throws comes first, as it would
// were each batch kept before the next was read: before the reader's own
// failure further on, and before a note the reader makes at its end.
read_summary read_in_batches(const std::string& path, const read_options& options, batch_keeper& keeper) {
    read_options reading = options;
    if (options.note)
        reading.note = [&](const std::string& line) {
            keeper.wait();
            options.note(line);
        };
    shape_batch batch;
    read_summary summary;
    try {
        summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
            if (batch.add(shape, frame)) keeper.hand_over(batch);
        });
    } catch (...) {
        keeper.wait();
        throw;
    }
    keeper.hand_over(batch);
    keeper.wait();
    return summary;
}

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
    batch_keeper keeper(workers.threads() > 1, [&](shape_batch& batch) {
        add_described(input.catalogue, batch.shapes.size(), workers, [&](std::size_t i, map_description& into) {
            into = describe_map_outline(batch.shapes[i].points, harmonics, simplified);
        });
        for (std::size_t i = 0; i < batch.shapes.size(); ++i) {
            input.index.ids.push_back(std::move(batch.shapes[i].id));
            input.index.frames.push_back(batch.frames[i]);
        }
        if (progress) progress(input.index.ids.size());
    });
    input.summary = read_in_batches(path, reading, keeper);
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
    executor workers(static_cast<int>(threads ? threads : static_cast<unsigned>(available_cores())));
    batch_keeper keeper(workers.threads() > 1, [&](shape_batch& batch) {
        const std::size_t first = input.descriptors.size();
        input.descriptors.resize(first + batch.shapes.size());
        workers.for_each(static_cast<int>(batch.shapes.size()), [&](int i, int) {
            const std::size_t at = static_cast<std::size_t>(i);
            input.descriptors[first + at] = describe_outline(batch.shapes[at].points, harmonics);
        });
        for (std::size_t i = 0; i < batch.shapes.size(); ++i) {
            input.ids.push_back(std::move(batch.shapes[i].id));
            input.frames.push_back(batch.frames[i]);
        }
        if (progress) progress(input.ids.size());
    });
    input.summary = read_in_batches(path, reading, keeper);
    return input;
}

namespace {

// Each batch described on `workers` and handed to `consume` with the index
// of its first candidate; `read(keeper)` fills the batches.
template <typename reader>
read_summary described_batches(int harmonics, executor& workers, const candidate_batch& consume, reader read) {
    candidate_input described;
    std::size_t first = 0;
    batch_keeper keeper(workers.threads() > 1, [&](shape_batch& batch) {
        if (batch.shapes.empty()) return;
        // Each slot's old descriptor is freed as a worker describes into
        // it, not by this thread between batches.
        described.descriptors.resize(batch.shapes.size());
        workers.for_each(static_cast<int>(batch.shapes.size()), [&](int i, int) {
            const std::size_t at = static_cast<std::size_t>(i);
            described.descriptors[at] = describe_outline(batch.shapes[at].points, harmonics);
        });
        described.ids.clear();
        for (outline& shape : batch.shapes) described.ids.push_back(std::move(shape.id));
        described.frames = batch.frames;
        consume(described, first);
        first += batch.shapes.size();
    });
    return read(keeper);
}

// How far a read ahead may run: well past a batch, so that the map's read
// seldom keeps it waiting, and a few hundred megabytes at most.
constexpr std::size_t AHEAD_POINTS = std::size_t(1) << 23;
constexpr std::size_t AHEAD_SHAPES = std::size_t(1) << 20;

// Thrown into the reader of a read ahead that is no longer wanted.
struct read_stopped {};

}  // namespace

struct candidate_read_ahead::state {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<shape_batch> ready;  // read, not yet taken up
    std::size_t points = 0;         // in `ready`
    std::size_t shapes = 0;
    bool stopping = false;
    bool done = false;
    read_summary summary;
    std::exception_ptr failure;
    std::vector<std::string> notes;
    std::function<void(const std::string& line)> note;
    std::thread reader;
};

candidate_read_ahead::candidate_read_ahead(const std::string& path, const read_options& options)
    : state_(std::make_unique<state>()) {
    state& s = *state_;
    s.note = options.note;
    read_options reading = options;
    reading.geometry_sink = nullptr;
    reading.opened = nullptr;
    if (options.note)
        reading.note = [&s](const std::string& line) {
            std::lock_guard<std::mutex> hold(s.lock);
            s.notes.push_back(line);
        };
    s.reader = start_thread([&s, path, reading] {
        shape_batch batch;
        const auto hand_over = [&] {
            std::unique_lock<std::mutex> hold(s.lock);
            s.changed.wait(hold, [&] { return s.stopping || (s.points < AHEAD_POINTS && s.shapes < AHEAD_SHAPES); });
            if (s.stopping) throw read_stopped{};
            s.points += batch.points();
            s.shapes += batch.shapes.size();
            s.ready.push_back(std::move(batch));
            batch.clear();
            hold.unlock();
            s.changed.notify_all();
        };
        read_summary summary;
        std::exception_ptr failure;
        try {
            summary = read_shapes(path, reading, [&](outline& shape, const shape_frame& frame) {
                if (batch.add(shape, frame)) hand_over();
            });
            if (!batch.shapes.empty()) hand_over();
        } catch (const read_stopped&) {
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.summary = summary;
            s.failure = failure;
            s.done = true;
        }
        s.changed.notify_all();
    });
}

candidate_read_ahead::~candidate_read_ahead() {
    state& s = *state_;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.stopping = true;
    }
    s.changed.notify_all();
    if (s.reader.joinable()) s.reader.join();
}

read_summary read_candidate_batches(const std::string& path, const read_options& options, int harmonics,
                                    executor& workers, const candidate_batch& consume) {
    read_options reading = options;
    reading.geometry_sink = nullptr;
    return described_batches(harmonics, workers, consume,
                             [&](batch_keeper& keeper) { return read_in_batches(path, reading, keeper); });
}

read_summary read_candidate_batches(candidate_read_ahead& ahead, int harmonics, executor& workers,
                                    const candidate_batch& consume) {
    candidate_read_ahead::state& s = *ahead.state_;
    return described_batches(harmonics, workers, consume, [&](batch_keeper& keeper) {
        for (;;) {
            shape_batch batch;
            {
                std::unique_lock<std::mutex> hold(s.lock);
                s.changed.wait(hold, [&] { return !s.ready.empty() || s.done; });
                if (s.ready.empty()) break;
                batch = std::move(s.ready.front());
                s.ready.pop_front();
                s.points -= batch.points();
                s.shapes -= batch.shapes.size();
            }
            s.changed.notify_all();
            keeper.hand_over(batch);
        }
        // As the reader would have said them, after the batches before.
        keeper.wait();
        for (const std::string& line : s.notes) s.note(line);
        if (s.failure) std::rethrow_exception(s.failure);
        return s.summary;
    });
}

}  // namespace fdmatch
