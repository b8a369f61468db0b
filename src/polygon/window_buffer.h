// A window of a polygon file: its memory, and its reading in pieces by
// several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdmatch {

// Gives the pages of [from, from + bytes) their memory now, on the calling
// thread, at one page-table lock per run of pages rather than one per page;
// only advice, so a system without it faults them in as they are written.
// A worker prepares the pages it is about to fill: fresh pages filled by
// many threads at once fault one by one under a lock they all share.
void populate_pages(void* from, std::size_t bytes);

// Asks for the whole POPULATE_CHUNK-aligned range [from, from + bytes) in
// large pages where the system has them; only advice.
void prefer_large_pages(std::uintptr_t from, std::size_t bytes);

// Bytes given their memory by one worker at a time when a window's memory
// is prepared: the span of one page table, so that no two workers wait for
// each other's lock.
constexpr std::size_t POPULATE_CHUNK = std::size_t{2} << 20;

// The memory of a window, in small pages, given their memory by the workers
// (see chunk_count and populate_chunk) before the first read: a large page
// would be cleared whole by every worker that met it at once and kept from
// one, and small pages faulted in by many readers at once wait in turn for
// the lock of their page table.
class window_memory {
public:
    explicit window_memory(std::size_t bytes);
    ~window_memory();
    window_memory(const window_memory&) = delete;
    window_memory& operator=(const window_memory&) = delete;

    char* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }
    // The memory in chunks of at most POPULATE_CHUNK bytes that end on
    // POPULATE_CHUNK boundaries; populate_chunk(n) gives chunk n its pages,
    // on any thread, each chunk once.
    std::size_t chunk_count() const;
    void populate_chunk(std::size_t n) const;

private:
    std::size_t size_;
    char* bytes_;
};

// A window of the file: the line begun in the window before, and the bytes
// read after it.
struct window_buffer {
    explicit window_buffer(std::size_t bytes) : memory(bytes), data(memory.bytes()) {}

    window_memory memory;
    char* data;
    std::size_t carried = 0;  // bytes of a line begun in the window before
    std::size_t size = 0;
    bool at_end = false;
    bool failed = false;
};

// Reads a window in pieces, each on whichever worker takes it: one thread
// alone copies a window from the system more slowly than all of them
// convert it. The pieces are read at their offsets in the file, with the
// stream's own descriptor.
class window_reader {
public:
    window_reader(int descriptor, long long offset, std::size_t window_bytes, std::size_t pieces)
        : descriptor_(descriptor), offset_(offset), window_bytes_(window_bytes), got_(pieces) {}

    // Where the next window starts in the file.
    long long offset() const { return offset_; }

    // Sets out to read into `buffer`, after what it carries.
    void begin(window_buffer& buffer);
    // Reads piece `n` (of the `pieces` the reader was made with); any
    // worker, each piece once.
    void read_piece(std::size_t n);
    // Once every piece is read: the window's size, whether the file ended
    // in it, and whether a read failed. Pieces read short before the last
    // that read anything, as when the file changes while it is read, fail
    // the window too.
    void end();

private:
    static constexpr std::size_t FAILED = ~std::size_t{0};

    int descriptor_;
    long long offset_;
    std::size_t window_bytes_;
    std::vector<std::size_t> got_;  // per piece: bytes read, or FAILED
    window_buffer* buffer_ = nullptr;
    std::size_t wanted_ = 0;
    std::size_t piece_bytes_ = 0;
};

}  // namespace fdmatch
