// Polygon file reader. Counts are read like atoi and point lines like
// sscanf(" %lf %lf"), so trailing words, a third number or a CR before the
// line feed are ignored; the lines after the last declared point are never
// read.
#include "polygon/polygon_reader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "common/ordered_work.h"
#include "polygon/line_reader.h"
#include "polygon/number_scan.h"

namespace fdmatch {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void refuse(const char* filename, int line, const std::string& what) {
    throw fdmatch_error("error in polygon file " + std::string(filename) + " line " +
                        std::to_string(line) + ": " + what + "\n");
}

// The next line, false at the end of the file. A read that fails (the name
// of a directory, an I/O error) is refused rather than taken as the end.
bool next_line(line_reader& reader, const char* filename, std::string_view& line) {
    if (reader.next(line)) return true;
    if (reader.line_too_long())
        refuse(filename, reader.line_number() + 1,
               "line longer than " + std::to_string(MAX_LINE_LENGTH) + " characters");
    if (reader.read_error() != 0)
        throw fdmatch_error("error reading polygon file " + std::string(filename) + ": " +
                            std::strerror(reader.read_error()) + "\n");
    return false;
}

// Reads the count line of `what` ("polygon count" or "point count") and
// returns its value, refused unless it lies in [low, high].
int read_count(line_reader& reader, const char* filename, const char* what, long long low,
               long long high) {
    std::string_view line;
    const std::string expected = std::string("expected a ") + what + " from " +
                                 std::to_string(low) + " to " + std::to_string(high);
    if (!next_line(reader, filename, line))
        refuse(filename, reader.line_number() + 1, expected + ", found the end of the file");
    long long value;
    std::string_view written;
    if (!scan_count(line, value, &written))
        refuse(filename, reader.line_number(), expected + ", found no number");
    // A count beyond int saturates; the message shows it as the file has it.
    const bool saturated = value == 2147483647LL || value == -2147483647LL;
    if (value < low || value > high)
        refuse(filename, reader.line_number(),
               expected + ", found " + (saturated ? std::string(written) : std::to_string(value)));
    return static_cast<int>(value);
}

[[noreturn]] void refuse_point(const char* filename, int line) {
    refuse(filename, line, "expected a point (two numbers), found fewer than two numbers");
}

// Point lines copied out of the file as it is read, with where their points
// go, converted on the workers a batch at a time.
struct point_batch {
    std::string text;                // the lines, one after the other
    std::vector<std::uint32_t> ends; // where each line ends in text
    pt_type* first = nullptr;        // the point of the first line
    int first_line = 0;              // its line number in the file
    int refused_line = 0;            // the first line without two numbers, 0 if none

    void convert() {
        refused_line = 0;
        std::size_t start = 0;
        for (std::size_t k = 0; k < ends.size(); ++k) {
            double x = 0.0;
            double y = 0.0;
            const std::string_view line(text.data() + start, ends[k] - start);
            if (scan_two_reals(line, x, y) != 2) {
                refused_line = first_line + static_cast<int>(k);
                return;
            }
            first[k] = pt_type{x, y, 1.0, 0.0};
            start = ends[k];
        }
    }
};

// Lines per batch, and batches converted per round per thread: a round
// holds some 60k lines of 15 threads (about 1 MB), so the copy stays small
// and the file is read while little of it waits.
constexpr std::size_t BATCH_LINES = 4096;
// A batch also closes once it holds this much text, so lines that carry
// long remarks (up to 16 MiB each are accepted) don't pile up in memory:
// a batch then holds at most one line beyond it, and its line ends fit 32
// bits.
constexpr std::size_t BATCH_BYTES = std::size_t{1} << 16;
constexpr int BATCHES_PER_THREAD = 1;

class threaded_points {
public:
    threaded_points(const char* filename, int threads)
        : filename_(filename), threads_(threads),
          batches_(static_cast<std::size_t>(threads * BATCHES_PER_THREAD)) {}

    // A point line of the file, to become *point.
    void add(std::string_view line, int line_number, pt_type* point) {
        point_batch* batch = &batches_[used_];
        if (batch->ends.size() == BATCH_LINES || batch->text.size() >= BATCH_BYTES ||
            (!batch->ends.empty() && point != batch->first + batch->ends.size())) {
            if (++used_ == batches_.size()) convert();
            batch = &batches_[used_];
        }
        if (batch->ends.empty()) {
            batch->text.clear();
            batch->first = point;
            batch->first_line = line_number;
        }
        batch->text.append(line.data(), line.size());
        batch->ends.push_back(static_cast<std::uint32_t>(batch->text.size()));
    }

    // Converts every line added so far; refuses the first that is not a
    // point, which comes before anything the reader found after it.
    void convert() {
        if (used_ < batches_.size() && !batches_[used_].ends.empty()) ++used_;
        const int count = static_cast<int>(used_);
        compute_in_order(
            count, threads_, count,
            [&](int item, int, int) { batches_[static_cast<std::size_t>(item)].convert(); },
            [&](int item, int) {
                const int refused = batches_[static_cast<std::size_t>(item)].refused_line;
                if (refused != 0) refuse_point(filename_, refused);
            });
        for (point_batch& batch : batches_) batch.ends.clear();
        used_ = 0;
    }

private:
    const char* filename_;
    int threads_;
    std::vector<point_batch> batches_;
    std::size_t used_ = 0;
};

// The reader of many threads: the structure read here, the point lines
// handed to `points`; a refusal of the structure waits until the point
// lines before it are converted, since one of them may be refused first.
void load_threaded(polylist_type& target, line_reader& reader, const char* filename,
                   int threads) {
    threaded_points points(filename, threads);
    try {
        const int polygon_count = read_count(reader, filename, "polygon count", 0, MAX_POLYGONS);
        target.num_poly = polygon_count;
        for (int j = 0; j < polygon_count; ++j) {
            poly_type& polygon = target.list[j];
            const int point_count = read_count(reader, filename, "point count", 2, MAX_POINTS);
            polygon.num_points = point_count;
            for (int i = 0; i < point_count; ++i) {
                std::string_view line;
                if (!next_line(reader, filename, line))
                    refuse(filename, reader.line_number() + 1,
                           "expected a point (two numbers), found the end of the file");
                points.add(line, reader.line_number(), &polygon.points[i]);
            }
        }
    } catch (const fdmatch_error&) {
        points.convert();
        throw;
    }
    points.convert();
}

}  // namespace

void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename,
                        int threads) {
    line_reader reader(stream);
    if (threads > 1) {
        load_threaded(target, reader, filename, threads);
        return;
    }
    const int polygon_count = read_count(reader, filename, "polygon count", 0, MAX_POLYGONS);
    target.num_poly = polygon_count;
    for (int j = 0; j < polygon_count; ++j) {
        poly_type& polygon = target.list[j];
        // A contour needs at least one segment.
        const int point_count = read_count(reader, filename, "point count", 2, MAX_POINTS);
        polygon.num_points = point_count;
        for (int i = 0; i < point_count; ++i) {
            std::string_view line;
            if (!next_line(reader, filename, line))
                refuse(filename, reader.line_number() + 1,
                       "expected a point (two numbers), found the end of the file");
            double x = 0.0;
            double y = 0.0;
            if (scan_two_reals(line, x, y) != 2) refuse_point(filename, reader.line_number());
            polygon.points[i] = pt_type{x, y, 1.0, 0.0};
        }
    }
}

void load_polygons(polylist_type& target, const char* filename, int threads) {
    std::unique_ptr<std::FILE, file_closer> stream(std::fopen(filename, "r"));
    if (!stream) throw fdmatch_error("error opening map element file " + std::string(filename) + "\n");
    load_polygons_from(target, stream.get(), filename, threads);
}

}  // namespace fdmatch
