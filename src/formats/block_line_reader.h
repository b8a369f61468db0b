// Reads a stream line by line, each line whole however long it is, and lets
// the first block be looked at before any line is taken, so a file's kind
// can be told from its content even when it is a pipe that reads only once.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fdmatch {

// Longer lines are refused: a polygon text line holds one or two numbers,
// and an endless source without line feeds must not take all memory.
constexpr std::size_t MAX_TEXT_LINE_LENGTH = std::size_t{1} << 24;

class block_line_reader {
public:
    explicit block_line_reader(std::FILE* stream);
    block_line_reader(const block_line_reader&) = delete;
    block_line_reader& operator=(const block_line_reader&) = delete;

    // The bytes read from the stream and not yet handed out as lines,
    // reading the first block if nothing is buffered. Empty at the end.
    std::string_view peek();

    // The next line without its line feed; false at the end of the stream.
    // A last line without a line feed still counts. The view stays valid
    // until the next call.
    bool next(std::string_view& line);
    // 1-based number of the line last returned.
    long long line_number() const { return line_number_; }
    // The errno of a failed read, 0 if none: the stream ended unread.
    int read_error() const { return read_error_; }
    // Whether reading stopped at a line longer than MAX_TEXT_LINE_LENGTH.
    bool line_too_long() const { return too_long_; }

private:
    bool refill();

    std::FILE* stream_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    long long line_number_ = 0;
    bool at_end_ = false;
    int read_error_ = 0;
    bool too_long_ = false;
    std::string long_line_;
};

}  // namespace fdmatch
