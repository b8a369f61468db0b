// Test helpers: what the console printed, and closeness of doubles with the
// relative error shown on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/text_sink.h"
#include "driver/console_trace.h"
#include "driver/listing_files.h"

using namespace fdmatch;

// fdmatch's console trace writing to a temporary file for the helper's
// lifetime, its listing files discarding.
class console_capture {
public:
    console_capture() : file_(std::tmpfile()) {
        if (file_ != nullptr) console_.attach(file_);
    }
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    ~console_capture() {
        console_.close();
        if (file_ != nullptr) std::fclose(file_);
    }

    console_trace* trace() { return &trace_; }
    text_sink& console() { return console_; }
    listing_files& listings() { return listings_; }

    // Everything printed since the capture began.
    std::string text() {
        console_.flush();
        std::string out;
        if (file_ == nullptr) return out;
        std::rewind(file_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* file_;
    text_sink console_;
    listing_files listings_;
    console_trace trace_{console_, listings_};
};

// |actual - expected| <= tolerance * max(1, |expected|), reporting the
// relative error when it fails.
inline ::testing::AssertionResult near_relative(double actual, double expected,
                                                double tolerance = 1e-12) {
    const double scale = std::fmax(1.0, std::fabs(expected));
    const double error = std::fabs(actual - expected) / scale;
    if (error <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected
                                         << " by relative error " << error << " (tolerance "
                                         << tolerance << ")";
}

// Bit for bit the same double (so -0 differs from 0, and NaN signs count).
inline ::testing::AssertionResult same_bits(double actual, double expected) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, &actual, sizeof x);
    std::memcpy(&y, &expected, sizeof y);
    if (x == y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " (bits " << std::hex << x << ") is not "
                                         << expected << " (bits " << y << ")";
}
