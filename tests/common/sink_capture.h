// Captures what a text_sink prints: the sink writes to a stream capture for
// the capture's lifetime and is left discarding afterwards.
#pragma once

#include <string>

#include "common/stream_capture.h"
#include "common/text_sink.h"

using namespace fdmatch;

class sink_capture {
public:
    explicit sink_capture(text_sink& sink) : sink_(sink) { sink_.attach(capture_.stream()); }
    sink_capture(const sink_capture&) = delete;
    sink_capture& operator=(const sink_capture&) = delete;
    // close() forgets the stream without closing it, so the sink never
    // touches the file again once it is gone.
    ~sink_capture() { sink_.close(); }

    // Everything written so far.
    std::string text() {
        sink_.flush();
        return capture_.text();
    }

private:
    test_support::stream_capture capture_;
    text_sink& sink_;
};
