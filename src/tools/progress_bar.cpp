/*
 * Draws a progress line over itself on a terminal. update and count decide whether a redraw is due
 * and build the text, draw writes it after a carriage return and remembers its width, and finish
 * uses that width to blank it.
 */
#include "tools/progress_bar.h"

#include <unistd.h>

#include <utility>

namespace fdmatch {

namespace {

constexpr int BAR_CELLS = 30;

}  // namespace

// start_ calls the member now_, so now_ has to stay declared before it.
progress_bar::progress_bar(std::FILE* stream, std::string label, clock_function now)
    : stream_(stream),
      label_(std::move(label)),
      now_(std::move(now)),
      terminal_(::isatty(::fileno(stream)) == 1),
      start_(now_()),
      last_draw_(start_) {}

progress_bar::~progress_bar() { finish(); }

void progress_bar::update(std::size_t done, std::size_t total) {
    if (!terminal_ || total == 0) return;
    const clock::time_point now = now_();
    if (!drawn_ && total < LONG_COUNT && now - start_ < std::chrono::seconds(1)) return;
    // The last step, done equal to total, skips the time limit so that a drawn bar ends full.
    if (drawn_ && done < total && now - last_draw_ < std::chrono::milliseconds(100)) return;
    // Rounds down: 250 of 1000 gives 7 cells. `done` must not exceed `total`, or the count of
    // blanks below would go negative.
    const int filled = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * BAR_CELLS);
    std::string line = label_ + " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(BAR_CELLS - filled), ' ');
    line += "] " + std::to_string(done) + " / " + std::to_string(total);
    draw(line, now);
}

void progress_bar::count(std::size_t done) {
    if (!terminal_) return;
    const clock::time_point now = now_();
    if (now - start_ < std::chrono::seconds(1)) return;
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
    draw(label_ + " " + std::to_string(done), now);
}

void progress_bar::draw(const std::string& line, clock::time_point now) {
    last_draw_ = now;
    // Blanks over whatever of a longer previous line would show through.
    const std::size_t pad = width_ > line.size() ? width_ - line.size() : 0;
    std::fputc('\r', stream_);
    std::fputs(line.c_str(), stream_);
    std::fputs(std::string(pad, ' ').c_str(), stream_);
    width_ = line.size() + pad;
    std::fflush(stream_);
    drawn_ = true;
}

void progress_bar::finish() {
    if (!drawn_) return;
    std::fputc('\r', stream_);
    std::fputs(std::string(width_, ' ').c_str(), stream_);
    std::fputc('\r', stream_);
    std::fflush(stream_);
    // Makes a second call, such as the destructor's, do nothing.
    drawn_ = false;
}

}  // namespace fdmatch
