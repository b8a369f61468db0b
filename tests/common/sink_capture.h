// Captures what a text_sink prints: the sink writes to a temporary file for
// the capture's lifetime and is left discarding afterwards.
#pragma once

#include <cstdio>
#include <string>

#include "common/text_sink.h"

using namespace fdmatch;

class sink_capture {
public:
    explicit sink_capture(text_sink& sink) : sink_(sink), file_(std::tmpfile()) {
        sink_.attach(file_);
    }
    sink_capture(const sink_capture&) = delete;
    sink_capture& operator=(const sink_capture&) = delete;
    ~sink_capture() {
        // close() forgets the stream without closing it, so the sink never
        // touches the file again once it is gone.
        sink_.close();
        std::fclose(file_);
    }

    // Everything written so far.
    std::string text() {
        sink_.flush();
        std::string all;
        std::rewind(file_);
        char block[4096];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file_)) != 0) all.append(block, n);
        std::fseek(file_, 0, SEEK_END);
        return all;
    }

private:
    text_sink& sink_;
    std::FILE* file_;
};
