// Reads a stream line by line, each line whole however long it is, and lets
// the first block be looked at before any line is taken, so a file's kind
// can be told from its content even when it is a pipe that reads only once.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace fdmatch {

// Longer lines are refused: a polygon file's line holds two numbers, and an
// endless source (a device, a file without line feeds) must not take all
// memory.
constexpr std::size_t MAX_LINE_LENGTH = std::size_t{1} << 24;

class line_reader {
public:
    explicit line_reader(std::FILE* stream) : stream_(stream) {}
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The bytes read from the stream and not yet handed out as lines,
    // reading the first block if nothing is buffered. Empty at the end.
    std::string_view peek();

    // The next line without its line feed; false at the end of the stream.
    // A last line without a line feed still counts as a line. The view
    // stays valid until the next call.
    bool next(std::string_view& line);
    // 1-based number of the line last returned.
    long long line_number() const { return line_number_; }
    // The errno of a failed read (a directory, an I/O error), 0 if none: a
    // stream that failed has ended without being read to its end.
    int read_error() const { return read_error_; }
    // Whether reading stopped at a line longer than MAX_LINE_LENGTH.
    bool line_too_long() const { return too_long_; }

private:
    bool refill();

    std::FILE* stream_;
    long long line_number_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool at_end_ = false;
    int read_error_ = 0;
    bool too_long_ = false;
    std::string long_line_;
    char buffer_[1 << 16];
};

}  // namespace fdmatch
