// The line reader returns every line whole, however long, and numbers them.
#include "polygon/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
