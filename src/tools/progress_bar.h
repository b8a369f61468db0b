// A one-line progress bar on standard error, for a person watching a long
// run: drawn only on a terminal, only once the run proves long, and wiped
// when it ends so that nothing of it stays in the scrollback.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace fdmatch {

class progress_bar {
public:
    using clock = std::chrono::steady_clock;
    // The time the bar goes by; a test hands in one it moves itself.
    using clock_function = std::function<clock::time_point()>;

    // `label` precedes the bar ("matching"). Draws nothing unless `stream`
    // is a terminal.
    progress_bar(std::FILE* stream, std::string label, clock_function now = clock::now);
    ~progress_bar();
    progress_bar(const progress_bar&) = delete;
    progress_bar& operator=(const progress_bar&) = delete;

    // Shown once the work holds LONG_COUNT items or has run for a second,
    // and redrawn at most ten times a second; calls must not overlap.
    void update(std::size_t done, std::size_t total);
    // For work of unknown size (a file being read): "LABEL N", shown once
    // the work has run for a second, redrawn at most ten times a second.
    void count(std::size_t done);
    // Wipes the bar if it was drawn.
    void finish();

    static constexpr std::size_t LONG_COUNT = 1000;

private:
    std::FILE* stream_;
    std::string label_;
    clock_function now_;
    bool terminal_;
    bool drawn_ = false;
    clock::time_point start_;
    clock::time_point last_draw_;
    std::size_t width_ = 0;  // of the line last drawn

    void draw(const std::string& line, clock::time_point now);
};

}  // namespace fdmatch
