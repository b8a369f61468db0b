/*
 * Opens a command's input by path, or borrows standard input for "-", and builds the label that
 * messages about it begin with.
 */
#include "tools/input_source.h"

#include <cerrno>
#include <cstring>

#include "common/fdmatch_error.h"

namespace fdmatch {

std::string shown_name(const std::string& path) {
    std::string shown = path;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

input_source::input_source(const std::string& path, const std::string& role)
    : label_(role + " " + (path == "-" ? std::string("standard input") : shown_name(path))) {
    // owned_ stays false here, so the destructor leaves stdin open for the rest of the process.
    if (path == "-") {
        stream_ = stdin;
        return;
    }
    stream_ = std::fopen(path.c_str(), "r");
    if (stream_ == nullptr)
        throw fdmatch_error("error opening " + label_ + ": " + std::strerror(errno) + "\n");
    owned_ = true;
}

input_source::~input_source() {
    if (owned_) std::fclose(stream_);
}

}  // namespace fdmatch
