// The buffered sink writes exactly what it is given, in order, and nothing
// while it discards; a collecting sink hands over exactly that text.
#include "common/text_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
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

TEST(text_sink, writes_nothing_while_discarding) {
    sink_capture capture(sink);
    sink.text("kept\n");
    sink.discard();
    sink.text("dropped\n").lf(1.0).d(2);
    EXPECT_TRUE(sink.discarding());
    EXPECT_EQ(capture.text(), "kept\n");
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
