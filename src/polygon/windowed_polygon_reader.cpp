// The windowed load. Per window, the threads first find the line starts in
// their ranges of it; the calling thread then reads the few count lines
// there are and so learns which lines hold which polygon's points; last the
// threads convert those lines straight into the store. Lines after the last
// declared point are never converted, nor is the file read beyond them.
#include "polygon/windowed_polygon_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/range_workers.h"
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

// One window's lines: the ranges the threads found them in, and the number
// of the first line of each range.
struct window_index {
    std::vector<range_lines> ranges;
    std::vector<long long> first_line;  // per range

    std::size_t start_of(std::string_view window, long long line) const {
        std::size_t r = 0;
        while (line >= first_line[r] + ranges[r].count) ++r;
        return line_start(window, ranges[r], line - first_line[r]);
    }
};

// Converts the point lines of range `r`; false at a line without two
// numbers. `end_line` is the number of the first line not in the window.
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

// Pieces of a window per worker: enough that a worker the system starts
// late leaves its share to the others.
constexpr int PIECES_PER_WORKER = 4;

// The memory of a window, taken from the system in large pages where it
// has them: a window is filled once or twice before the file is read, and
// in small pages that costs a page fault every 4 KiB, on one thread.
class window_memory {
public:
    explicit window_memory(std::size_t bytes) : size_(bytes) {
        void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
        bytes_ = static_cast<char*>(block);
    }
    ~window_memory() { ::munmap(bytes_, size_); }
    window_memory(const window_memory&) = delete;
    window_memory& operator=(const window_memory&) = delete;

    char* bytes() const { return bytes_; }

private:
    std::size_t size_;
    char* bytes_;
};

// A window of the file: the line begun in the window before, and the bytes
// read after it.
struct window_buffer {
    explicit window_buffer(std::size_t bytes) : memory(bytes), data(memory.bytes()) {}

    // Reads up to `bytes` less what is carried over from the stream.
    void fill(std::FILE* stream, std::size_t bytes) {
        const std::size_t wanted = bytes - carried;
        const std::size_t got = std::fread(data + carried, 1, wanted, stream);
        failed = std::ferror(stream) != 0;
        at_end = got < wanted;
        size = carried + got;
    }

    window_memory memory;
    char* data;
    std::size_t carried = 0;  // bytes of a line begun in the window before
    std::size_t size = 0;
    bool at_end = false;
    bool failed = false;
};

bool load_windows(polylist_type& target, std::FILE* stream, range_workers& workers,
                  std::size_t window_bytes) {
    window_buffer first(window_bytes);
    window_buffer second(window_bytes);
    window_buffer* buffers[2] = {&first, &second};
    const std::size_t piece_count = static_cast<std::size_t>(workers.count() * PIECES_PER_WORKER);
    window_index index;
    index.ranges.resize(piece_count);
    index.first_line.resize(piece_count);
    // Reserved here so that no worker allocates.
    for (range_lines& piece : index.ranges)
        piece.marks.reserve(window_bytes / piece_count / MARK_SPACING + 2);
    file_layout layout;
    long long first_line = 1;  // the number of the line the window starts with
    int current = 0;
    buffers[current]->fill(stream, window_bytes);
    for (;;) {
        window_buffer& buffer = *buffers[current];
        if (buffer.failed) return false;
        const std::string_view window(buffer.data, buffer.size);

        workers.for_each(static_cast<int>(piece_count), [&](int item) {
            const std::size_t n = static_cast<std::size_t>(item);
            find_line_starts(window, window.size() * n / piece_count,
                             window.size() * (n + 1) / piece_count, index.ranges[n]);
        });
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
        // The calling thread reads the next window while the others convert
        // this one's points.
        window_buffer& next = *buffers[1 - current];
        const bool read_next = !last_window && !buffer.at_end;
        next.carried = cut ? window.size() - last_start : 0;
        std::atomic<int> next_piece{0};
        std::atomic<bool> all_points{true};
        workers.run([&](int worker) {
            if (worker == 0 && read_next) {
                // A line that fills a window is longer than the serial
                // reader may take, or nearly so.
                if (next.carried == window_bytes) {
                    next.failed = true;
                } else {
                    std::memcpy(next.data, window.data() + last_start, next.carried);
                    next.fill(stream, window_bytes);
                }
            }
            for (int n = next_piece++; n < static_cast<int>(piece_count); n = next_piece++)
                if (!convert_points(window, index, static_cast<std::size_t>(n), end_line, layout,
                                    target))
                    all_points = false;
        });
        if (!all_points) return false;
        if (last_window) return true;
        if (buffer.at_end) return false;  // the file ends before its last point
        first_line = end_line;
        current = 1 - current;
    }
}

}  // namespace

bool load_polygons_in_windows(polylist_type& target, std::FILE* stream, const char* filename,
                              int threads, std::size_t window_bytes) {
    if (threads < 2) return false;
    struct stat file;
    if (::fstat(fileno(stream), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    const long start = std::ftell(stream);
    if (start < 0) return false;
    // A window no longer than the line limit: a line that fits in one is
    // one the serial reader takes too.
    window_bytes = std::clamp(window_bytes, std::size_t{2}, MAX_LINE_LENGTH);
    {
        range_workers workers(threads);
        if (workers.count() >= 2 && load_windows(target, stream, workers, window_bytes)) return true;
    }
    std::clearerr(stream);
    if (std::fseek(stream, start, SEEK_SET) != 0)
        throw fdmatch_error("error reading polygon file " + std::string(filename) + ": " +
                            std::strerror(errno) + "\n");
    return false;
}

}  // namespace fdmatch
