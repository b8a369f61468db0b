// The windowed load. Per window, the calling thread reads the few count
// lines there are, among the line starts the threads found in their pieces
// of it, and so learns which lines hold which polygon's points; the threads
// then give the store's pages to the polygons just counted while they read
// the next window, and last convert this window's point lines straight into
// the store while they find the next window's line starts. Lines after the
// last declared point are never converted, nor is the file read beyond
// their window.
#include "polygon/windowed_polygon_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/executor.h"
#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/window_buffer.h"
#include "polygon/window_lines.h"

namespace fdmatch {

namespace {

// Lines first_line .. first_line + count - 1 hold the points of `polygon`.
struct point_lines {
    int polygon;
    long long first_line;
    int count;
};

// What the count lines read so far say about the file's lines.
class file_layout {
public:
    // The number of the next count line to read.
    long long next_count_line() const { return next_count_line_; }
    // Whether every count is read; the last point is then on last_line().
    bool complete() const { return complete_; }
    long long last_line() const { return last_line_; }
    const std::vector<point_lines>& points() const { return points_; }

    // Takes the next count line; false when the serial reader would refuse
    // it. The counts are stored as the serial reader stores them.
    bool take_count(std::string_view line, polylist_type& target) {
        long long value;
        if (polygon_count_ < 0) {
            if (!scan_count(line, value) || value < 0 || value > MAX_POLYGONS) return false;
            polygon_count_ = static_cast<int>(value);
            target.num_poly = polygon_count_;
            if (polygon_count_ == 0) finish(next_count_line_);
            ++next_count_line_;
            return true;
        }
        if (!scan_count(line, value) || value < MIN_POINTS || value > MAX_POINTS) return false;
        const int polygon = static_cast<int>(points_.size());
        const int count = static_cast<int>(value);
        target.list[polygon].num_points = count;
        points_.push_back(point_lines{polygon, next_count_line_ + 1, count});
        if (polygon + 1 == polygon_count_) finish(next_count_line_ + count);
        next_count_line_ += count + 1;
        return true;
    }

private:
    void finish(long long last_line) {
        complete_ = true;
        last_line_ = last_line;
    }

    int polygon_count_ = -1;
    long long next_count_line_ = 1;
    bool complete_ = false;
    long long last_line_ = 0;
    std::vector<point_lines> points_;
};

// One window's lines: the pieces of it the threads found them in, and the
// number of the first line of each piece.
struct window_index {
    std::vector<range_lines> ranges;
    std::vector<long long> first_line;  // per piece

    std::size_t start_of(std::string_view window, long long line) const {
        std::size_t r = 0;
        while (line >= first_line[r] + ranges[r].count) ++r;
        return line_start(window, ranges[r], line - first_line[r]);
    }
};

// Converts the point lines that start in piece `r`; false at a line without
// two numbers. `end_line` is the number of the first line not in the window.
bool convert_points(std::string_view window, const window_index& index, std::size_t r,
                    long long end_line, const file_layout& layout, polylist_type& target) {
    const range_lines& lines = index.ranges[r];
    long long stop = std::min(index.first_line[r] + lines.count, end_line);
    if (layout.complete()) stop = std::min(stop, layout.last_line() + 1);
    const std::vector<point_lines>& runs = layout.points();
    // The run of points holding `line` or the next one after it.
    long long line = index.first_line[r];
    auto run = std::upper_bound(runs.begin(), runs.end(), line,
                                [](long long l, const point_lines& p) { return l < p.first_line; });
    if (run != runs.begin()) --run;
    std::size_t start = lines.first;
    for (; line < stop; ++line) {
        const std::string_view text = line_at(window, start);
        start += text.size() + 1;
        while (run != runs.end() && line >= run->first_line + run->count) ++run;
        if (run == runs.end()) return true;
        if (line < run->first_line) continue;  // a count line
        double x = 0.0;
        double y = 0.0;
        if (scan_two_reals(text, x, y) != 2) return false;
        target.list[run->polygon].points[line - run->first_line] = pt_type{x, y, 1.0, 0.0};
    }
    return true;
}

// The memory the points of the polygons counted so far are stored in, cut
// at POPULATE_CHUNK boundaries: spans of the store that as many workers give
// their pages at once, none waiting for another's page-table lock, before
// any point is converted into them.
struct store_span {
    char* from;
    std::size_t bytes;
};

// Polygons whose points lie closer than this in the store are given their
// pages as one span, the gap with them: a full polygon's points are followed
// by its harmonics alone, which the harmonic stage fills anyway.
constexpr std::size_t STORE_GAP = std::size_t{64} << 10;

class store_pages {
public:
    // The spans of the polygons counted since the last call, whose points
    // the file must hold for the load to succeed. Where a span covers whole
    // chunks, they are asked for in large pages: one fault for a chunk.
    void add_counted(const file_layout& layout, polylist_type& target,
                     std::vector<store_span>& spans) {
        spans.clear();
        const std::vector<point_lines>& runs = layout.points();
        char* from = nullptr;
        char* end = nullptr;
        for (; given_ < runs.size(); ++given_) {
            const point_lines& run = runs[given_];
            char* const first = reinterpret_cast<char*>(&target.list[run.polygon].points[0]);
            char* const last = first + static_cast<std::size_t>(run.count) * sizeof(pt_type);
            const bool near = from != nullptr && first >= end &&
                              static_cast<std::size_t>(first - end) <= STORE_GAP;
            if (near) {
                end = last;
                continue;
            }
            if (from != nullptr) cut(from, end, spans);
            from = first;
            end = last;
        }
        if (from != nullptr) cut(from, end, spans);
    }

private:
    static std::uintptr_t address(const char* p) { return reinterpret_cast<std::uintptr_t>(p); }

    static void cut(char* from, char* end, std::vector<store_span>& spans) {
        const std::uintptr_t whole_from =
            (address(from) + POPULATE_CHUNK - 1) / POPULATE_CHUNK * POPULATE_CHUNK;
        const std::uintptr_t whole_end = address(end) / POPULATE_CHUNK * POPULATE_CHUNK;
        if (whole_from < whole_end) prefer_large_pages(whole_from, whole_end - whole_from);
        while (from < end) {
            const std::uintptr_t boundary = (address(from) / POPULATE_CHUNK + 1) * POPULATE_CHUNK;
            char* const to = boundary - address(from) < static_cast<std::uintptr_t>(end - from)
                                 ? from + (boundary - address(from))
                                 : end;
            spans.push_back(store_span{from, static_cast<std::size_t>(to - from)});
            from = to;
        }
    }

    std::size_t given_ = 0;
};

// Pieces of a window per worker: enough that a worker the system starts
// late leaves its share to the others.
constexpr int PIECES_PER_WORKER = 4;

bool load_windows(polylist_type& target, std::FILE* stream, long long offset,
                  window_load_context& context, std::size_t window_bytes) {
    executor& workers = context.workers();
    window_buffer* const* buffers = context.buffers(window_bytes);
    const std::size_t piece_count = static_cast<std::size_t>(workers.threads() * PIECES_PER_WORKER);
    window_reader reader(fileno(stream), offset, window_bytes, piece_count);
    // One index for each buffer: the next window's lines are found while
    // this one's points are converted.
    window_index indexes[2];
    for (window_index& index : indexes) {
        index.ranges.resize(piece_count);
        index.first_line.resize(piece_count);
        // Reserved here so that no worker allocates.
        for (range_lines& piece : index.ranges)
            piece.marks.reserve(window_bytes / piece_count / MARK_SPACING + 2);
    }
    auto find_starts = [&](std::string_view window, window_index& index, std::size_t n) {
        find_line_starts(window, window.size() * n / piece_count,
                         window.size() * (n + 1) / piece_count, index.ranges[n]);
    };
    file_layout layout;
    std::vector<store_span> spans;
    store_pages store;
    long long first_line = 1;  // the number of the line the window starts with
    int current = 0;
    buffers[current]->carried = 0;  // the buffers may have served another file
    reader.begin(*buffers[current]);
    workers.for_each(static_cast<int>(piece_count),
                     [&](int n, int) { reader.read_piece(static_cast<std::size_t>(n)); });
    reader.end();
    if (buffers[current]->failed) return false;
    {
        const std::string_view window(buffers[current]->data, buffers[current]->size);
        workers.for_each(static_cast<int>(piece_count), [&](int item, int) {
            find_starts(window, indexes[current], static_cast<std::size_t>(item));
        });
    }
    for (;;) {
        window_buffer& buffer = *buffers[current];
        window_index& index = indexes[current];
        const std::string_view window(buffer.data, buffer.size);
        long long lines = 0;
        std::size_t last_start = 0;
        for (std::size_t n = 0; n < piece_count; ++n) {
            index.first_line[n] = first_line + lines;
            lines += index.ranges[n].count;
            if (index.ranges[n].count > 0) last_start = index.ranges[n].last;
        }
        // The line the window cuts is read whole with the next one; at the
        // end of the file a last line without a line feed is a line.
        const bool cut = !buffer.at_end && lines > 0 && window.back() != '\n';
        if (cut) --lines;
        const long long end_line = first_line + lines;

        while (!layout.complete() && layout.next_count_line() < end_line) {
            const std::size_t start = index.start_of(window, layout.next_count_line());
            if (!layout.take_count(line_at(window, start), target)) return false;
        }
        const bool last_window = layout.complete() && layout.last_line() < end_line;
        if (!last_window && buffer.at_end) return false;  // the file ends before its last point
        // The next window is read while this one's points are converted.
        window_buffer& next = *buffers[1 - current];
        next.carried = cut ? window.size() - last_start : 0;
        // A line that fills a window is longer than the serial reader may
        // take, or nearly so.
        if (!last_window && next.carried == window_bytes) return false;
        std::memcpy(next.data, window.data() + last_start, next.carried);
        const int read_items = last_window ? 0 : static_cast<int>(piece_count);
        if (!last_window) reader.begin(next);
        // The store's pages for the points counted so far first, while the
        // next window is read; then this window's points.
        store.add_counted(layout, target, spans);
        const int span_items = static_cast<int>(spans.size());
        workers.for_each(span_items + read_items, [&](int item, int) {
            if (item < span_items) {
                const store_span& span = spans[static_cast<std::size_t>(item)];
                populate_pages(span.from, span.bytes);
                return;
            }
            reader.read_piece(static_cast<std::size_t>(item - span_items));
        });
        if (!last_window) reader.end();
        // This window's points, while the lines of the next are found.
        const int find_items = last_window || next.failed ? 0 : static_cast<int>(piece_count);
        const std::string_view next_window(next.data, last_window ? 0 : next.size);
        window_index& next_index = indexes[1 - current];
        std::atomic<bool> all_points{true};
        workers.for_each(static_cast<int>(piece_count) + find_items, [&](int item, int) {
            if (item >= static_cast<int>(piece_count)) {
                find_starts(next_window, next_index,
                            static_cast<std::size_t>(item) - piece_count);
                return;
            }
            if (!convert_points(window, index, static_cast<std::size_t>(item), end_line, layout,
                                target))
                all_points = false;
        });
        if (!all_points) return false;
        if (last_window) {
            // The stream is left after what was read, as if read through it.
            std::fseek(stream, static_cast<long>(reader.offset()), SEEK_SET);
            return true;
        }
        if (next.failed) return false;
        first_line = end_line;
        current = 1 - current;
    }
}

}  // namespace

window_buffer* const* window_load_context::buffers(std::size_t bytes) {
    if (first_ != nullptr && first_->memory.size() >= bytes) return both_;
    both_[0] = both_[1] = nullptr;
    first_.reset();
    second_.reset();
    first_ = std::make_unique<window_buffer>(bytes);
    second_ = std::make_unique<window_buffer>(bytes);
    const window_memory& a = first_->memory;
    const window_memory& b = second_->memory;
    const std::size_t a_chunks = a.chunk_count();
    workers_.for_each(static_cast<int>(a_chunks + b.chunk_count()), [&](int item, int) {
        const std::size_t n = static_cast<std::size_t>(item);
        if (n < a_chunks)
            a.populate_chunk(n);
        else
            b.populate_chunk(n - a_chunks);
    });
    both_[0] = first_.get();
    both_[1] = second_.get();
    return both_;
}

bool load_polygons_in_windows(polylist_type& target, std::FILE* stream, const char* filename,
                              int threads, std::size_t window_bytes,
                              window_load_context* context) {
    if (context == nullptr && threads < 2) return false;
    struct stat file;
    if (::fstat(fileno(stream), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    const long start = std::ftell(stream);
    if (start < 0) return false;
    // A window no longer than the line limit: a line that fits in one is
    // one the serial reader takes too.
    window_bytes = std::clamp(window_bytes, std::size_t{2}, MAX_LINE_LENGTH);
    // A file of less than a quarter of a window loads faster on one thread
    // than the others take to start. A smaller one is read in one window,
    // just large enough to meet the end of the file.
    const long long file_bytes = static_cast<long long>(file.st_size) - start;
    if (file_bytes < static_cast<long long>(window_bytes / 4)) return false;
    window_bytes = std::min(window_bytes, static_cast<std::size_t>(file_bytes) + 1);
    if (context != nullptr) {
        if (context->workers().threads() >= 2 &&
            load_windows(target, stream, start, *context, window_bytes))
            return true;
    } else {
        executor workers(threads);
        window_load_context own(workers);
        if (workers.threads() >= 2 && load_windows(target, stream, start, own, window_bytes))
            return true;
    }
    std::clearerr(stream);
    if (std::fseek(stream, start, SEEK_SET) != 0)
        throw fdmatch_error("error reading polygon file " + std::string(filename) + ": " +
                            std::strerror(errno) + "\n");
    return false;
}

}  // namespace fdmatch
