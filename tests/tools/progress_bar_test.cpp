// The progress bar draws only for a person at a terminal and only for long
// work, and leaves nothing behind. Its time is a clock the tests move.
#include "tools/progress_bar.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using fdmatch::progress_bar;
using std::chrono::milliseconds;

// A clock that stands still until a test moves it.
struct test_clock {
    progress_bar::clock::time_point now{};
    progress_bar::clock_function function() {
        return [this] { return now; };
    }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The bar drawn to a pseudo-terminal; skipped where none can be opened (a
// container without /dev/pts), since a bar off a terminal draws nothing.
class progress_bar_at_a_terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
        stream_ = fdopen(device_, "w");
        ASSERT_NE(stream_, nullptr);
    }

    void TearDown() override {
        if (stream_ != nullptr) std::fclose(stream_);
        if (controller_ >= 0) close(controller_);
    }

    // What `work` makes a bar labelled "matching" write, read back once the
    // terminal's device is closed.
    template <typename work_type>
    std::string written(work_type work) {
        {
            progress_bar bar(stream_, "matching", clock_.function());
            work(bar);
            bar.finish();
        }
        std::fclose(stream_);
        stream_ = nullptr;
        std::string text;
        char buffer[4096];
        // With the device closed, reading ends (EIO) once everything written
        // has been read.
        for (ssize_t got; (got = read(controller_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

    std::string drawn(std::size_t total) {
        return written([&](progress_bar& bar) {
            for (std::size_t done = 1; done <= total; ++done) bar.update(done, total);
        });
    }

    test_clock clock_;

private:
    int controller_ = -1;
    int device_ = -1;
    std::FILE* stream_ = nullptr;
};

TEST(progress_bar, draws_nothing_where_no_one_watches) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    test_clock clock;
    {
        progress_bar bar(file, "matching", clock.function());
        for (std::size_t done = 1; done <= 5000; ++done) {
            clock.now += milliseconds(1);
            bar.update(done, 5000);
        }
        bar.count(7);
    }
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

TEST_F(progress_bar_at_a_terminal, draws_nothing_for_short_work_that_ends_within_a_second) {
    EXPECT_EQ(written([&](progress_bar& bar) {
                  for (std::size_t done = 1; done <= 10; ++done) {
                      clock_.now += milliseconds(90);
                      bar.update(done, 10);
                  }
              }),
              "");
}

TEST_F(progress_bar_at_a_terminal, draws_short_work_once_it_has_run_a_second) {
    const std::string text = written([&](progress_bar& bar) {
        bar.update(1, 10);
        clock_.now += milliseconds(1000);
        bar.update(2, 10);
    });
    EXPECT_EQ(text.find("] 1 / 10"), std::string::npos) << text;
    EXPECT_NE(text.find("\rmatching [" + std::string(6, '#')), std::string::npos) << text;
    EXPECT_NE(text.find("] 2 / 10"), std::string::npos) << text;
}

TEST_F(progress_bar_at_a_terminal, draws_a_long_run_to_its_end_and_wipes_it) {
    const std::string text = drawn(5000);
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

TEST_F(progress_bar_at_a_terminal, redraws_at_most_ten_times_a_second) {
    // 5000 updates over five seconds of the clock: at most ten draws a
    // second, the first and the last update always among them.
    const std::string text = written([&](progress_bar& bar) {
        for (std::size_t done = 1; done <= 5000; ++done) {
            bar.update(done, 5000);
            clock_.now += milliseconds(1);
        }
    });
    const std::size_t draws = occurrences(text, "\rmatching [");
    EXPECT_GE(draws, 2u) << text;
    EXPECT_LE(draws, 5u * 10u + 2u) << text;
    EXPECT_NE(text.find("] 1 / 5000"), std::string::npos);
}

TEST_F(progress_bar_at_a_terminal, counts_work_of_unknown_size_only_once_it_has_run_a_second) {
    const std::string text = written([&](progress_bar& bar) {
        bar.count(5);
        clock_.now += milliseconds(999);
        bar.count(6);
        clock_.now += milliseconds(1);
        bar.count(7);
    });
    EXPECT_EQ(text.find("matching 5"), std::string::npos) << text;
    EXPECT_EQ(text.find("matching 6"), std::string::npos) << text;
    EXPECT_NE(text.find("\rmatching 7"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\r', text.size() - 2)), "\r" + std::string(10, ' ') + "\r");
}

}  // namespace
