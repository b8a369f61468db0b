// The progress bar draws only for a person at a terminal and only for long
// work, and leaves nothing behind.
#include "tools/progress_bar.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// What `work` makes the bar write to a pseudo-terminal, or to a plain file.
template <typename work_type>
std::string written(bool terminal, work_type work) {
    int controller = -1;
    int device = -1;
    std::FILE* stream = nullptr;
    if (terminal) {
        if (openpty(&controller, &device, nullptr, nullptr, nullptr) != 0) return "no pty";
        stream = fdopen(device, "w");
    } else {
        stream = std::tmpfile();
    }
    {
        fdmatch::progress_bar bar(stream, "matching");
        work(bar);
        bar.finish();
    }
    std::fflush(stream);
    std::string text;
    char buffer[4096];
    if (terminal) {
        ssize_t got = 0;
        std::fclose(stream);
        // With the terminal's device closed, reading ends (EIO) once
        // everything written has been read.
        while ((got = read(controller, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        close(controller);
    } else {
        std::rewind(stream);
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, got);
        std::fclose(stream);
    }
    return text;
}

std::string drawn(bool terminal, std::size_t total) {
    return written(terminal, [&](fdmatch::progress_bar& bar) {
        for (std::size_t done = 1; done <= total; ++done) bar.update(done, total);
    });
}

TEST(progress_bar, draws_nothing_where_no_one_watches) {
    EXPECT_EQ(drawn(false, 5000), "");
}

TEST(progress_bar, draws_nothing_for_a_short_run_at_a_terminal) {
    EXPECT_EQ(drawn(true, 10), "");
}

TEST(progress_bar, draws_a_long_run_to_its_end_and_wipes_it) {
    const std::string text = drawn(true, 5000);
    ASSERT_NE(text.find("matching ["), std::string::npos) << text;
    EXPECT_NE(text.find("] 5000 / 5000"), std::string::npos) << "the last update is always drawn";
    // The wipe: a carriage return, blanks over the line, a carriage return.
    const std::size_t last_line = text.rfind("matching [");
    const std::size_t wipe = text.find('\r', last_line);
    ASSERT_NE(wipe, std::string::npos);
    const std::string tail = text.substr(wipe);
    EXPECT_EQ(tail.front(), '\r');
    EXPECT_EQ(tail.back(), '\r');
    EXPECT_EQ(tail.find_first_not_of(" \r"), std::string::npos) << "nothing of the bar stays";
}

TEST(progress_bar, counts_work_of_unknown_size_only_once_it_has_run_a_second) {
    const std::string text = written(true, [](fdmatch::progress_bar& bar) {
        bar.count(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        bar.count(7);
    });
    EXPECT_EQ(text.find("matching 5"), std::string::npos);
    EXPECT_NE(text.find("\rmatching 7"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\r', text.size() - 2)), "\r" + std::string(10, ' ') + "\r");
}

}  // namespace
