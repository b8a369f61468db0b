// Every shape of a file read into one result, with the read's frames and
// summary; and the options that take the shapes' ids from a "name" field.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/shape_reader.h"

struct read_result {
    std::vector<fdmatch::outline> shapes;
    std::vector<fdmatch::shape_frame> frames;
    fdmatch::read_summary summary;
};

inline read_result read_all(const std::string& path, const fdmatch::read_options& options) {
    read_result result;
    result.summary = fdmatch::read_shapes(path, options, [&](fdmatch::outline& shape, const fdmatch::shape_frame& frame) {
        result.shapes.push_back(std::move(shape));
        result.frames.push_back(frame);
    });
    return result;
}

inline fdmatch::read_options by_name() {
    fdmatch::read_options options;
    options.id_field = "name";
    return options;
}
