/*
 * Finds where lines start in a window so that ranges of it can be scanned independently.
 * find_line_starts records a range's count, its first and last starts and sparse marks; line_start
 * later walks from the nearest mark. Neighbouring ranges share no line, as a line belongs to the
 * range holding its first byte.
 */
#include "polygon/window_lines.h"

#include <cstring>

namespace fdmatch {

namespace {

// The first line feed in window[from, to), or npos.
std::size_t find_line_feed(std::string_view window, std::size_t from, std::size_t to) {
    const void* found = std::memchr(window.data() + from, '\n', to - from);
    if (found == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(found) - window.data());
}

}  // namespace

void find_line_starts(std::string_view window, std::size_t begin, std::size_t end,
                      range_lines& lines) {
    lines.count = 0;
    lines.first = end;
    lines.last = end;
    lines.marks.clear();
    if (begin >= end) return;
    std::size_t start = 0;
    // The search stops before end - 1, because a line feed there starts a line at end, which is
    // the next range's.
    if (begin > 0) {
        // A line starts at `begin` only if the byte before it is a line feed.
        const std::size_t feed = find_line_feed(window, begin - 1, end - 1);
        if (feed == std::string_view::npos) return;
        start = feed + 1;
    }
    lines.first = start;
    for (;;) {
        if (lines.count % MARK_SPACING == 0) lines.marks.push_back(start);
        lines.last = start;
        ++lines.count;
        const std::size_t next = next_line_start(window, start);
        // This also ends the last range: a line feed as the window's final byte starts no further
        // line.
        if (next >= end) return;
        start = next;
    }
}

std::string_view line_at(std::string_view window, std::size_t start) {
    const std::size_t feed = find_line_feed(window, start, window.size());
    const std::size_t stop = feed == std::string_view::npos ? window.size() : feed;
    return window.substr(start, stop - start);
}

std::size_t next_line_start(std::string_view window, std::size_t start) {
    const std::size_t feed = find_line_feed(window, start, window.size());
    return feed == std::string_view::npos ? window.size() : feed + 1;
}

std::size_t line_start(std::string_view window, const range_lines& lines, long long index) {
    std::size_t start = lines.marks[static_cast<std::size_t>(index / MARK_SPACING)];
    for (long long skip = index % MARK_SPACING; skip > 0; --skip) start = next_line_start(window, start);
    return start;
}

}  // namespace fdmatch
