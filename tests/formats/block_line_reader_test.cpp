// The line reader under the polygon text: a look at the first block takes
// nothing away, and lines come whole across block ends.
#include "formats/block_line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using fdmatch::block_line_reader;

// unique_ptr does not call its deleter for a null pointer, so fclose is not given one.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Puts the text in a temporary file that disappears when closed. The rewind is needed: the
// position is at the end after writing, and a stream must be repositioned between writing and
// reading.
std::unique_ptr<std::FILE, file_closer> stream_of(const std::string& text) {
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    std::fwrite(text.data(), 1, text.size(), stream.get());
    std::rewind(stream.get());
    return stream;
}

TEST(block_line_reader, peek_shows_the_first_block_and_takes_no_line) {
    auto stream = stream_of("2\n3\n");
    block_line_reader lines(stream.get());
    EXPECT_EQ(lines.peek(), "2\n3\n");
    std::string_view line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "2");
    // After a line is taken, peek shows what is left from the next line on.
    EXPECT_EQ(lines.peek(), "3\n");
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, "3");
    EXPECT_FALSE(lines.next(line));
    EXPECT_EQ(lines.line_number(), 2);
}

TEST(block_line_reader, gives_a_line_that_crosses_block_ends_whole) {
    const std::string long_line(200000, '7');
    auto stream = stream_of("1\n" + long_line + "\nlast");
    block_line_reader lines(stream.get());
    std::string_view line;
    ASSERT_TRUE(lines.next(line));
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line, long_line);
    ASSERT_TRUE(lines.next(line));
    // The last line has no newline and must still be delivered and counted.
    EXPECT_EQ(line, "last");
    EXPECT_EQ(lines.line_number(), 3);
}

TEST(block_line_reader, stops_at_a_line_longer_than_the_limit_plus_one) {
    auto stream = stream_of(std::string(fdmatch::MAX_TEXT_LINE_LENGTH + 1, 'x') + "\n");
    block_line_reader lines(stream.get());
    std::string_view line;
    // next also returns false at the end of the text, so line_too_long is what tells the two
    // apart.
    EXPECT_FALSE(lines.next(line));
    EXPECT_TRUE(lines.line_too_long());
}

// Together with the test above this fixes the boundary: the limit itself passes, one character
// more stops the reader. The newline does not count toward the length.
TEST(block_line_reader, takes_a_line_of_exactly_the_limit) {
    auto stream = stream_of(std::string(fdmatch::MAX_TEXT_LINE_LENGTH, 'x') + "\n");
    block_line_reader lines(stream.get());
    std::string_view line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_EQ(line.size(), fdmatch::MAX_TEXT_LINE_LENGTH);
}

}  // namespace
