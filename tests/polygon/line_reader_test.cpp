// The line reader returns every line whole, however long, and numbers them.
#include "polygon/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using namespace fdmatch;

namespace {

std::vector<std::string> read_all(const std::string& content, std::vector<int>* numbers = nullptr) {
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    line_reader reader(f);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) {
        lines.emplace_back(line);
        if (numbers != nullptr) numbers->push_back(reader.line_number());
    }
    std::fclose(f);
    return lines;
}

TEST(line_reader, splits_at_line_feeds_and_keeps_carriage_returns) {
    std::vector<int> numbers;
    const auto lines = read_all("1\r\n\n  5 6 \nlast", &numbers);
    EXPECT_EQ(lines, (std::vector<std::string>{"1\r", "", "  5 6 ", "last"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

TEST(line_reader, empty_stream_holds_no_line) {
    EXPECT_TRUE(read_all("").empty());
    EXPECT_EQ(read_all("\n"), (std::vector<std::string>{""}));
}

// Lines far longer than one read block, and lines ending right at a block's
// end, must come back whole and unsplit.
TEST(line_reader, lines_across_block_boundaries_come_back_whole) {
    const std::size_t block = 1 << 16;
    const std::vector<std::string> expected = {
        std::string(block - 1, 'a'),  // its line feed is the block's last byte
        std::string(3 * block + 17, 'b'),
        "short",
        std::string(block, 'c'),
        std::string(block + 1, 'd'),
    };
    std::string content;
    for (const std::string& line : expected) content += line + "\n";
    content += std::string(2 * block, 'e');  // no final line feed
    std::vector<std::string> all = expected;
    all.push_back(std::string(2 * block, 'e'));

    std::vector<int> numbers;
    const auto lines = read_all(content, &numbers);
    ASSERT_EQ(lines.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(lines[i].size(), all[i].size()) << "line " << i + 1;
        EXPECT_TRUE(lines[i] == all[i]) << "line " << i + 1;
        EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
    }
}

// A look at what is buffered reads no more than the first block, takes no
// line away, and finds nothing once the stream is read.
TEST(line_reader, peek_shows_the_first_block_and_takes_no_line) {
    const std::size_t block = 1 << 16;
    const std::string long_line(block + 100, 'x');
    const std::string content = "1\n" + long_line + "\n";
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::rewind(f);
    line_reader reader(f);
    EXPECT_EQ(reader.peek(), std::string_view(content).substr(0, block));
    EXPECT_EQ(reader.line_number(), 0);
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "1");
    EXPECT_EQ(reader.peek().size(), block - 2);
    ASSERT_TRUE(reader.next(line));
    EXPECT_TRUE(line == long_line);
    EXPECT_EQ(reader.peek(), "");
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(reader.line_number(), 2);
    std::fclose(f);
}

// The limit is exact wherever the long line starts in a read block and
// whether or not a line feed ends it: a line of MAX_LINE_LENGTH characters is
// read, one more character is refused.
struct limit_case {
    const char* title;
    std::string before;  // whole lines ahead of the long one
    std::size_t length;
    bool line_feed;
    bool accepted;
};

const limit_case limit_cases[] = {
    {"limit_with_line_feed", "", MAX_LINE_LENGTH, true, true},
    {"limit_at_the_end_without_line_feed", "", MAX_LINE_LENGTH, false, true},
    {"limit_starting_inside_a_block", "1\n", MAX_LINE_LENGTH, true, true},
    {"one_over_with_line_feed", "", MAX_LINE_LENGTH + 1, true, false},
    {"one_over_at_the_end_without_line_feed", "", MAX_LINE_LENGTH + 1, false, false},
    {"one_over_starting_inside_a_block", "1\n", MAX_LINE_LENGTH + 1, true, false},
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.title; }

class line_limit : public ::testing::TestWithParam<limit_case> {};

TEST_P(line_limit, holds_to_the_character) {
    const limit_case& c = GetParam();
    std::string content = c.before + std::string(c.length, '7');
    if (c.line_feed) content += "\nnext\n";
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::rewind(f);
    line_reader reader(f);
    std::string_view line;
    if (!c.before.empty()) {
        ASSERT_TRUE(reader.next(line));
    }
    const bool got = reader.next(line);
    EXPECT_EQ(got, c.accepted);
    EXPECT_EQ(reader.line_too_long(), !c.accepted);
    if (got) {
        EXPECT_EQ(line.size(), c.length);
        if (c.line_feed) {
            ASSERT_TRUE(reader.next(line));
            EXPECT_EQ(line, "next");
        }
    } else {
        EXPECT_FALSE(reader.next(line)) << "reading went on after the refused line";
    }
    std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(lines, line_limit, ::testing::ValuesIn(limit_cases),
                         [](const ::testing::TestParamInfo<limit_case>& row) {
                             return std::string(row.param.title);
                         });

}  // namespace
