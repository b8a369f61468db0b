// What is written to a stream, as text: a temporary file that a sink, a
// trace or a writer is given for the capture's lifetime.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace test_support {

class stream_capture {
public:
    stream_capture();
    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;
    ~stream_capture();

    std::FILE* stream() const { return file_; }
    // Everything written so far; writing goes on at the end.
    std::string text() const;

private:
    std::FILE* file_;
};

// What `write` writes to the stream it is given.
std::string captured_output(const std::function<void(std::FILE*)>& write);

}  // namespace test_support
