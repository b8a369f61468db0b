// Reads polygon text: a polygon count, then for each polygon a point count
// and one "x y" line per point. One reader serves every command; a policy
// says how strictly counts and the file's end are read and whether the
// store's capacities apply. A file that ends early or holds a count or point
// the policy does not allow is refused with an fdmatch_error naming the file
// and line; nothing is ever made up for what the file does not hold.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "polygon/line_reader.h"
#include "polygon/number_scan.h"
#include "polygon/polygon_store.h"
#include "polygon/windowed_polygon_reader.h"

namespace fdmatch {

// Point lines are read alike in every policy, as fdmatch reads them (like
// sscanf(" %lf %lf")): two reals, then anything (a third number, a remark,
// a CR) ignored.
struct polygon_text_policy {
    // Lenient, as fdmatch reads: a count is the leading integer of its line
    // (like atoi, trailing words ignored) and the lines after the last point
    // are never read. Strict, as a scripted run must read so that it takes
    // no other file (a header-less x,y CSV, a list of numbers) for polygon
    // text: a count is an integer alone on its line, blanks aside, and
    // nothing but blank lines may follow the last polygon.
    bool strict = false;
    // At most MAX_POLYGONS polygons of at most MAX_POINTS points; without,
    // any number (a polygon is then read and handed over one at a time).
    bool capacity = true;
    // Refuses a point whose coordinates are not both finite (nan, inf): a
    // reader that describes shapes has no use for them.
    bool finite_points = false;
};

// fdmatch's reading; the tools' reading into the store; and the reading of
// shapes handed over one at a time to be described (fdmatch-tools match).
constexpr polygon_text_policy LENIENT_POLICY{false, true, false};
constexpr polygon_text_policy STRICT_POLICY{true, true, false};
constexpr polygon_text_policy STREAM_POLICY{true, false, true};

// The reader itself, a count or a point at a time, for callers that take
// each polygon as it comes. Messages start "error in LABEL line N: " (LABEL
// "polygon file a.txt", "map file standard input").
class polygon_text_reader {
public:
    polygon_text_reader(line_reader& lines, std::string label, polygon_text_policy policy);

    // The polygon count, then before each polygon its point count (at least
    // MIN_POINTS), then each point.
    long long polygon_count();
    long long point_count();
    void point(double& x, double& y) {
        // The common case inline: it runs once for every point of a file.
        std::string_view line;
        const bool read = lines_.next(line);
        const int converted = read ? scan_two_reals(line, x, y) : 0;
        if (converted == 2 && !policy_.finite_points) return;
        check_point(read, converted, line, x, y);
    }
    // After the last point: a strict reading refuses anything but blank
    // lines to the end of the file; a lenient one reads no further.
    void finish();

private:
    long long count(const char* what, long long low, long long high);
    bool next(std::string_view& line);
    bool ended();
    void check_point(bool read, int converted, std::string_view line, double x, double y);
    [[noreturn]] void refuse(long long line, const std::string& what) const;

    line_reader& lines_;
    std::string label_;
    polygon_text_policy policy_;
};

// Reads the whole of `lines` into a new list with a policy of capacity.
polylist_ptr read_polygon_list(line_reader& lines, const std::string& label, polygon_text_policy policy);

// Reads the polygon file `path` ("-": standard input) strictly, whole, into
// a new list; messages name `role` and the file ("error in map file a.txt
// line 7: ..."). The tools' reading of a polygon file.
polylist_ptr read_polygon_file(const std::string& path, const std::string& role);

// How fdmatch loads a file. With more than one thread a regular file is
// read a window at a time and its points converted on every thread; the
// result and every message are those of the reading on one thread.
struct load_options {
    int threads = 1;
    std::size_t window_bytes = DEFAULT_LOAD_WINDOW;
    // Given, the load runs on its workers instead of threads of its own.
    window_load_context* context = nullptr;
};

// Loads `filename` into `target` leniently, as fdmatch reads. Throws
// fdmatch_error when the file can't be opened or is refused; `target` may
// then hold part of the file.
void load_polygons(polylist_type& target, const char* filename);
void load_polygons(polylist_type& target, const char* filename, const load_options& options);

// Loads from an open stream; `filename` only names it in messages.
void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename);
void load_polygons_from(polylist_type& target, std::FILE* stream, const char* filename,
                        const load_options& options);

}  // namespace fdmatch
