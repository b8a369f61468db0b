// One input as the readers need it: opened once, its first block looked at,
// and, when OGR must read it and it is a stream (standard input, a FIFO, a
// process substitution), copied whole to a temporary file that OGR may seek
// in and reopen. Internal to the formats layer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "formats/block_line_reader.h"

namespace fdmatch {

class input_file {
public:
    // `path` "-" is standard input. Throws format_error("error opening
    // ROLE PATH: REASON") when it can't be opened.
    input_file(const std::string& path, const std::string& role);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // "map file a.geojson", "candidate file standard input": for messages,
    // with every control character of the name shown as '?'.
    const std::string& label() const { return label_; }
    // The file as the user named it ("standard input" for "-").
    const std::string& display_name() const { return display_name_; }

    // Whether it is polygon text (by its first line). Throws format_error
    // for an empty file or a failed first read.
    bool holds_polygon_text();
    // Whether it holds no byte at all (false for a directory). Throws
    // format_error for a failed first read.
    bool is_empty();
    // Its lines, for the polygon text reader.
    block_line_reader& lines() { return *lines_; }

    // A name OGR opens it by: the path of a regular file or directory as
    // given (so a Shapefile finds its .shx and .dbf), else the temporary
    // copy, made on the first call and removed with this object.
    const std::string& ogr_name();
    // Whether ogr_name() is a copy of a stream, which has no name of its
    // own for OGR to go by.
    bool is_stream_copy() const { return !copy_path_.empty(); }

private:
    void copy_stream();

    std::string path_;
    std::string display_name_;
    std::string label_;
    bool is_directory_ = false;
    bool is_regular_ = false;
    std::FILE* stream_ = nullptr;
    bool owns_stream_ = false;
    std::unique_ptr<block_line_reader> lines_;
    std::string ogr_name_;
    std::string copy_directory_;
    std::string copy_path_;
};

}  // namespace fdmatch
