// An input as OGR needs it: a name to open it by. A regular file or a
// directory goes by its own path; a stream (standard input, a FIFO, a
// process substitution, a device) is copied whole, up to a limit, to a
// temporary file that OGR may seek in and reopen, its first block, already
// looked at, included.
//
// The copy is made with no name at all (O_TMPFILE, or a file unlinked as
// soon as it is made), so a process killed while copying an endless stream
// leaves nothing behind. Only once the stream has ended does the copy get a
// name, in a directory of its own where OGR's side files (GML's .gfs) land
// too; the directory goes with this object, or with the process on SIGINT,
// SIGTERM, SIGHUP or SIGQUIT. Internal to the formats layer.
#pragma once

#include <cstdint>
#include <string>

#include "polygon/line_reader.h"

namespace fdmatch {

// The most bytes of a stream copied for OGR unless a command says otherwise.
constexpr std::uint64_t DEFAULT_MAX_INPUT_SIZE = std::uint64_t{1} << 32;

class ogr_input {
public:
    // Throws fdmatch_error("error opening ROLE PATH: REASON") when `path`
    // ("-": standard input) can't be opened. A stream of more than
    // `max_input_size` bytes is refused when it is copied.
    ogr_input(const std::string& path, const std::string& role,
              std::uint64_t max_input_size = DEFAULT_MAX_INPUT_SIZE);
    ~ogr_input();
    ogr_input(const ogr_input&) = delete;
    ogr_input& operator=(const ogr_input&) = delete;

    input_source& source() { return source_; }
    const std::string& label() const { return source_.label(); }
    const std::string& display_name() const { return source_.display_name(); }

    // Whether it is polygon text (looks_like_polygon_text). Throws
    // fdmatch_error for an empty file or a failed first read.
    bool holds_polygon_text();

    // A name OGR opens it by: the path of a regular file or directory as
    // given (so a Shapefile finds its .shx and .dbf), else the temporary
    // copy, made on the first call and removed with this object. Throws
    // fdmatch_error("error in LABEL: more than N bytes, the most a stream
    // is copied for OGR to read (--max-input-size)\n") for a longer stream.
    const std::string& ogr_name();
    // Whether ogr_name() is a copy of a stream, which has no name of its
    // own for OGR to go by.
    bool is_stream_copy() const { return !copy_path_.empty(); }

private:
    void copy_stream();
    void remove_copy();

    input_source source_;
    std::uint64_t max_input_size_;
    std::string ogr_name_;
    int copy_fd_ = -1;
    std::string copy_directory_;
    std::string copy_path_;
    int cleanup_slot_ = -1;
};

}  // namespace fdmatch
