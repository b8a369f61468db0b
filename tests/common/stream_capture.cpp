/*
 * Keeps what is written in an unnamed temporary file, gone once closed, and reads it back from the
 * start on request.
 */
#include "stream_capture.h"

#include <cstdlib>

namespace test_support {

stream_capture::stream_capture() : file_(std::tmpfile()) {
    if (file_ == nullptr) std::abort();
}

stream_capture::~stream_capture() { std::fclose(file_); }

std::string stream_capture::text() const {
    std::fflush(file_);
    std::string all;
    std::rewind(file_);
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file_)) != 0) all.append(block, n);
    // A stream that was just read must be repositioned before it is written again.
    std::fseek(file_, 0, SEEK_END);
    return all;
}

std::string captured_output(const std::function<void(std::FILE*)>& write) {
    const stream_capture capture;
    write(capture.stream());
    return capture.text();
}

}  // namespace test_support
