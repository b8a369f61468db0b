// Reading a window in pieces: the bytes of the file after what the window
// carries, in order, however the pieces fall, and the end of the file.
#include "polygon/window_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace fdmatch;

namespace {

struct piece_case {
    std::size_t window_bytes;
    std::size_t pieces;
};

TEST(window_reader, reads_the_file_window_after_window_in_any_pieces) {
    std::string content;
    for (int i = 0; i < 500; ++i) content += std::to_string(i * 7919 % 1000) + (i % 9 ? " " : "\n");
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::fflush(f);
    const piece_case cases[] = {{1, 1}, {7, 3}, {64, 8}, {100, 60}, {4096, 5}, {5000, 16}};
    for (const piece_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_bytes) + " byte windows in " +
                     std::to_string(c.pieces) + " pieces");
        const long long offset = 5;  // the stream may stand past its start
        window_reader reader(fileno(f), offset, c.window_bytes, c.pieces);
        window_buffer buffer(c.window_bytes);
        std::string read;
        for (int windows = 0;; ++windows) {
            ASSERT_LT(windows, 4000);
            // Every other window carries its first byte over from the last.
            buffer.carried = windows % 2 == 1 && buffer.size > 0 && c.window_bytes > 1 ? 1 : 0;
            if (buffer.carried == 1) buffer.data[0] = read.back();
            reader.begin(buffer);
            for (std::size_t n = c.pieces; n-- > 0;) reader.read_piece(n);  // in any order
            reader.end();
            ASSERT_FALSE(buffer.failed);
            ASSERT_GE(buffer.size, buffer.carried);
            // The carried byte is left as it was.
            if (buffer.carried == 1) {
                ASSERT_EQ(buffer.data[0], read.back());
            }
            read.append(buffer.data + buffer.carried, buffer.size - buffer.carried);
            if (buffer.at_end) break;
            ASSERT_EQ(buffer.size, c.window_bytes);
        }
        EXPECT_EQ(read, content.substr(static_cast<std::size_t>(offset)));
        EXPECT_EQ(reader.offset(), static_cast<long long>(content.size()));
    }
    std::fclose(f);
}

}  // namespace

namespace {

TEST(window_memory, chunks_cover_the_memory_and_leave_it_zeroed) {
    const std::size_t sizes[] = {1,
                                 4096,
                                 POPULATE_CHUNK - 1,
                                 POPULATE_CHUNK,
                                 POPULATE_CHUNK + 1,
                                 3 * POPULATE_CHUNK + 5};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const window_memory memory(size);
        const std::size_t whole = (size + POPULATE_CHUNK - 1) / POPULATE_CHUNK;
        // A chunk ends on a chunk boundary, so memory that starts inside one
        // may need one chunk more than its size alone.
        EXPECT_GE(memory.chunk_count(), whole);
        EXPECT_LE(memory.chunk_count(), whole + 1);
        for (std::size_t n = memory.chunk_count(); n-- > 0;) memory.populate_chunk(n);
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < size; ++i) nonzero += memory.bytes()[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        memory.bytes()[size - 1] = 'x';
        EXPECT_EQ(memory.bytes()[size - 1], 'x');
    }
}

}  // namespace
