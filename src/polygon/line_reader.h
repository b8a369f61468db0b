// Reads a stream line by line, each line whole however long it is, and lets
// the first block be looked at before any line is taken, so a file's kind
// can be told from its content even when it is a pipe that reads only once;
// and the input of a command that such lines come from.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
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

// "map file a.txt", "candidate file standard input" ("-"): how messages
// name an input, every control character of the name shown as '?'.
std::string input_label(const std::string& path, const std::string& role);

// One input of a command, opened once: a path, or "-" for standard input,
// so a pipe, a FIFO or a process substitution works as well as a file. A
// directory is not opened (it is one of OGR's data sources, a folder of
// Shapefiles); reading its lines is refused.
class input_source {
public:
    // `role` names the input in messages ("map file", "candidate file").
    // Throws fdmatch_error("error opening ROLE NAME: REASON\n") with the
    // system's reason when it can't be opened.
    input_source(const std::string& path, const std::string& role);
    ~input_source();
    input_source(const input_source&) = delete;
    input_source& operator=(const input_source&) = delete;

    // The path as given ("-" for standard input).
    const std::string& path() const { return path_; }
    // The file as the user named it ("standard input" for "-").
    const std::string& display_name() const { return display_name_; }
    // input_label(path, role): the start of every message about this input.
    const std::string& label() const { return label_; }
    bool is_directory() const { return is_directory_; }
    bool is_regular() const { return is_regular_; }

    // The open stream; null for a directory and once released.
    std::FILE* stream() const { return stream_; }
    // Its lines. Throws fdmatch_error("error reading LABEL: REASON") for a
    // directory or a released stream.
    line_reader& lines();
    // The first bytes not yet taken as lines (empty for an empty file).
    // Throws fdmatch_error for a failed read.
    std::string_view start();
    // Whether it holds no byte at all (false for a directory).
    bool is_empty();
    // Closes the stream now, for a reader that opens the file by its own
    // means; the lines go with it.
    void release();

private:
    std::string path_;
    std::string display_name_;
    std::string label_;
    bool is_directory_ = false;
    bool is_regular_ = false;
    std::FILE* stream_ = nullptr;
    bool owns_stream_ = false;
    std::unique_ptr<line_reader> lines_;
};

}  // namespace fdmatch
