// The buffered sink writes exactly what it is given, in order, and nothing
// while it discards; a collecting sink hands over exactly that text; a write
// that fails is remembered, never lost silently.
#include "common/text_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "common/sink_capture.h"

using namespace fdmatch;

namespace {

text_sink sink;

TEST(text_sink, mixes_text_reals_and_integers_in_order) {
    sink_capture capture(sink);
    sink.text("s=").lf(-3.0).text("  iii=").d(-128).text("\n", 1);
    EXPECT_EQ(capture.text(), "s=-3.000000  iii=-128\n");
}

TEST(text_sink, text_longer_than_its_buffer_arrives_whole_and_in_order) {
    sink_capture capture(sink);
    const std::string long_text(200000, 'x');
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        sink.text("<").text(long_text.data(), long_text.size()).d(i);
        expected += "<" + long_text + std::to_string(i);
    }
    for (int i = 0; i < 20000; ++i) {
        sink.lf(i * 0.5).text("\n", 1);
        char line[32];
        std::snprintf(line, sizeof line, "%lf\n", i * 0.5);
        expected += line;
    }
    EXPECT_EQ(capture.text(), expected);
}

// Texts long enough to be written where they are, between short ones the
// buffer holds, and a buffer left full before each.
TEST(text_sink, long_texts_written_where_they_are_keep_their_place_among_buffered_ones) {
    sink_capture capture(sink);
    std::string expected;
    for (std::size_t length : {text_sink::GATHERED_TEXT - 1, text_sink::GATHERED_TEXT,
                               text_sink::GATHERED_TEXT + 1, 3 * text_sink::GATHERED_TEXT,
                               text_sink::DEFAULT_CAPACITY + 5}) {
        // Short pieces that nearly fill the buffer.
        const std::string piece(text_sink::GATHERED_TEXT - 100, 'f');
        const std::string long_text(length, static_cast<char>('a' + length % 26));
        sink.text("[").text(long_text.data(), long_text.size()).text("]").lf(-0.5);
        expected += "[" + long_text + "]-0.500000";
        for (std::size_t filled = 0; filled + piece.size() < text_sink::DEFAULT_CAPACITY;
             filled += piece.size()) {
            sink.text(piece.data(), piece.size());
            expected += piece;
        }
        sink.d(static_cast<int>(length));
        expected += std::to_string(length);
    }
    EXPECT_EQ(capture.text(), expected);
}

TEST(text_sink, writes_nothing_while_discarding) {
    sink_capture capture(sink);
    sink.text("kept\n");
    sink.discard();
    sink.text("dropped\n").lf(1.0).d(2);
    EXPECT_TRUE(sink.discarding());
    EXPECT_EQ(capture.text(), "kept\n");
}

// Where the failure shows: in a flush of buffered text, in the direct write
// of a text longer than the buffer, or only when the file is closed.
struct failing_write {
    const char* title;
    std::size_t text_length;
    bool flushed;  // flush() before close()
};

const failing_write failing_writes[] = {
    {"buffered_text_found_at_flush", 10, true},
    {"buffered_text_found_at_close", 10, false},
    {"text_longer_than_the_buffer", 200000, false},
    {"text_written_where_it_is", 10000, false},
};

void PrintTo(const failing_write& w, std::ostream* os) { *os << w.title; }

class text_sink_on_a_full_device : public ::testing::TestWithParam<failing_write> {};

TEST_P(text_sink_on_a_full_device, reports_no_space_left_and_keeps_the_error_after_close) {
    const failing_write& w = GetParam();
    text_sink full;
    ASSERT_TRUE(full.open("/dev/full"));
    EXPECT_EQ(full.write_error(), 0);
    const std::string text(w.text_length, 'x');
    full.text(text.data(), text.size()).lf(1.5).d(7);
    if (w.flushed) {
        full.flush();
        EXPECT_EQ(full.write_error(), ENOSPC);
    }
    full.close();
    EXPECT_EQ(full.write_error(), ENOSPC);
}

INSTANTIATE_TEST_SUITE_P(writes, text_sink_on_a_full_device, ::testing::ValuesIn(failing_writes),
                         [](const ::testing::TestParamInfo<failing_write>& row) {
                             return std::string(row.param.title);
                         });

TEST(text_sink, stream_not_open_for_writing_fails_with_a_bad_descriptor) {
    std::FILE* read_only = std::fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr);
    text_sink sink_over_it;
    sink_over_it.attach(read_only);
    sink_over_it.text("lost\n");
    sink_over_it.flush();
    EXPECT_EQ(sink_over_it.write_error(), EBADF);
    sink_over_it.close();
    std::fclose(read_only);
}

// The first failure is the one kept, and a fresh stream starts clean.
TEST(text_sink, error_sticks_until_the_next_open_and_good_writes_report_none) {
    text_sink reused;
    ASSERT_TRUE(reused.open("/dev/full"));
    reused.text("a\n");
    reused.flush();
    reused.text("b\n");
    reused.flush();
    EXPECT_EQ(reused.write_error(), ENOSPC);
    std::FILE* file = std::tmpfile();
    reused.attach(file);
    EXPECT_EQ(reused.write_error(), 0);
    reused.text("kept\n");
    reused.close();
    EXPECT_EQ(reused.write_error(), 0);
    std::fclose(file);
}

// A worker's share of the console: everything written between two takes,
// across the buffer's end and past its size, and nothing twice.
TEST(text_sink, collecting_hands_over_what_was_written_since_the_last_take) {
    const auto collecting = std::make_unique<text_sink>();
    collecting->collect();
    EXPECT_FALSE(collecting->discarding());
    std::string taken = "left from before";
    collecting->take_collected(taken);
    EXPECT_EQ(taken, "");

    const std::string long_text(100000, 'y');
    for (int round = 0; round < 3; ++round) {
        std::string expected;
        for (int i = 0; i < 5000; ++i) {
            collecting->text("v=").lf(i * -0.25).text(" k=").d(i + round).text("\n", 1);
            char line[64];
            std::snprintf(line, sizeof line, "v=%lf k=%d\n", i * -0.25, i + round);
            expected += line;
        }
        collecting->text(long_text.data(), long_text.size());
        expected += long_text;
        collecting->take_collected(taken);
        EXPECT_EQ(taken, expected) << "round " << round;
    }
    collecting->take_collected(taken);
    EXPECT_EQ(taken, "");
}

}  // namespace
