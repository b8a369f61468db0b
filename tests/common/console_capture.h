// fdmatch's console trace writing to a stream capture for the helper's
// lifetime, its listing files discarding.
#pragma once

#include <string>

#include "common/stream_capture.h"
#include "common/text_sink.h"
#include "driver/console_trace.h"
#include "driver/listing_files.h"

using namespace fdmatch;

class console_capture {
public:
    console_capture() { console_.attach(capture_.stream()); }
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    ~console_capture() { console_.close(); }

    console_trace* trace() { return &trace_; }
    text_sink& console() { return console_; }
    listing_files& listings() { return listings_; }

    // Everything printed since the capture began.
    std::string text() {
        console_.flush();
        return capture_.text();
    }

private:
    test_support::stream_capture capture_;
    text_sink console_;
    listing_files listings_;
    console_trace trace_{console_, listings_};
};
