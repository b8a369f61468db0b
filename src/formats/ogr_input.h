// An input as OGR needs it: a name to open it by. A regular file or a
// directory goes by its own path; a stream (standard input, a FIFO, a
// process substitution) is copied whole to a temporary file that OGR may
// seek in and reopen, its first block, already looked at, included.
// Internal to the formats layer.
#pragma once

#include <string>

#include "polygon/line_reader.h"

namespace fdmatch {

class ogr_input {
public:
    // Throws fdmatch_error("error opening ROLE PATH: REASON") when `path`
    // ("-": standard input) can't be opened.
    ogr_input(const std::string& path, const std::string& role);
    ~ogr_input();
    ogr_input(const ogr_input&) = delete;
    ogr_input& operator=(const ogr_input&) = delete;

    input_source& source() { return source_; }
    const std::string& label() const { return source_.label(); }
    const std::string& display_name() const { return source_.display_name(); }

    // Whether it is polygon text (by its first line). Throws fdmatch_error
    // for an empty file or a failed first read.
    bool holds_polygon_text();

    // A name OGR opens it by: the path of a regular file or directory as
    // given (so a Shapefile finds its .shx and .dbf), else the temporary
    // copy, made on the first call and removed with this object.
    const std::string& ogr_name();
    // Whether ogr_name() is a copy of a stream, which has no name of its
    // own for OGR to go by.
    bool is_stream_copy() const { return !copy_path_.empty(); }

private:
    void copy_stream();

    input_source source_;
    std::string ogr_name_;
    std::string copy_directory_;
    std::string copy_path_;
};

}  // namespace fdmatch
