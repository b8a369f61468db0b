// The lines of a window of a file, found by several threads at once: each
// takes a range of the window's bytes and notes the lines that start in it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace fdmatch {

// The lines that start in one range of a window. A line starts at the
// window's first byte and after every line feed; it runs to its line feed,
// or to the window's end when it has none.
struct range_lines {
    long long count = 0;     // lines starting in the range
    std::size_t first = 0;   // where the first of them starts
    std::size_t last = 0;    // where the last of them starts
    // Where lines 0, MARK_SPACING, 2 * MARK_SPACING, ... of the range start,
    // so that any one of them is found without walking the whole range.
    std::vector<std::size_t> marks;
};

constexpr long long MARK_SPACING = 256;

// Notes in `lines` the lines of `window` that start in [begin, end).
void find_line_starts(std::string_view window, std::size_t begin, std::size_t end,
                      range_lines& lines);

// The line that starts at `start`, without its line feed.
std::string_view line_at(std::string_view window, std::size_t start);

// Where the line after the one starting at `start` starts (the window's
// size when that line has no line feed).
std::size_t next_line_start(std::string_view window, std::size_t start);

// Where line `index` (0-based) of the range starts.
std::size_t line_start(std::string_view window, const range_lines& lines, long long index);

}  // namespace fdmatch
