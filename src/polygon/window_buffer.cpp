/*
 * Holds the memory of a window and fills it from the file in pieces that may run on different
 * threads. begin fixes how the bytes after the carried line are divided, read_piece fills one
 * share and notes its result in its own slot, and end joins the slots into the window's size and
 * state. begin and end must run alone, before and after all the pieces, because the pieces read
 * the shared offset and sizes without a lock.
 */
#include "polygon/window_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace fdmatch {

namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int POPULATE_WRITE = MADV_POPULATE_WRITE;
#else
constexpr int POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif

}  // namespace

void populate_pages(void* from, std::size_t bytes) {
    if (bytes == 0) return;
    static_assert(sizeof(std::uintptr_t) >= sizeof(void*), "addresses fit a uintptr_t");
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (page_size <= 0) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(page_size);
    // madvise takes only a page-aligned start, so it is rounded down: with pages of 4096, 100
    // bytes at 5000 become 1004 bytes from 4096.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(from) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(from) + bytes;
    // Only advice: a refusal leaves the pages to fault in as they are written.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, POPULATE_WRITE);
}

void prefer_large_pages(std::uintptr_t from, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(from), bytes, MADV_HUGEPAGE);
#else
    (void)from;
    (void)bytes;
#endif
}

window_memory::window_memory(std::size_t bytes) : size_(bytes) {
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    // Where large pages are the default, a piece's first write would clear
    // the whole large page, on every worker that met it at once.
    ::madvise(block, bytes, MADV_NOHUGEPAGE);
#endif
    bytes_ = static_cast<char*>(block);
}

window_memory::~window_memory() { ::munmap(bytes_, size_); }

namespace {

std::uintptr_t chunk_of(const char* at) {
    return reinterpret_cast<std::uintptr_t>(at) / POPULATE_CHUNK;
}

}  // namespace

// Counts the boundaries crossed, not size over chunk size: 4 MiB starting at 3 MiB touch three
// chunks, of 1, 2 and 1 MiB.
std::size_t window_memory::chunk_count() const {
    if (size_ == 0) return 0;
    return static_cast<std::size_t>(chunk_of(bytes_ + size_ - 1) - chunk_of(bytes_) + 1);
}

void window_memory::populate_chunk(std::size_t n) const {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(bytes_);
    const std::uintptr_t end = first + size_;
    const std::uintptr_t from = std::max(first, (chunk_of(bytes_) + n) * POPULATE_CHUNK);
    const std::uintptr_t to = std::min(end, (chunk_of(bytes_) + n + 1) * POPULATE_CHUNK);
    if (from < to) populate_pages(reinterpret_cast<void*>(from), to - from);
}

void window_reader::begin(window_buffer& buffer) {
    buffer_ = &buffer;
    wanted_ = window_bytes_ - buffer.carried;
    // Rounded up so that the pieces cover everything: 5 bytes in 4 pieces give shares of 2, 2, 1
    // and 0.
    piece_bytes_ = (wanted_ + got_.size() - 1) / got_.size();
}

void window_reader::read_piece(std::size_t n) {
    // Clamped to wanted_, or the subtraction below would wrap for pieces past the end.
    const std::size_t from = std::min(n * piece_bytes_, wanted_);
    const std::size_t bytes = std::min(piece_bytes_, wanted_ - from);
    char* into = buffer_->data + buffer_->carried + from;
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t r = ::pread(descriptor_, into + got, bytes - got,
                                  static_cast<off_t>(offset_ + static_cast<long long>(from + got)));
        if (r < 0 && errno == EINTR) continue;
        // FAILED replaces the bytes already read, and the next test then leaves the loop; a plain
        // end of file keeps its count.
        if (r < 0) got = FAILED;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    got_[n] = got;
}

void window_reader::end() {
    std::size_t total = 0;
    bool short_piece = false;
    buffer_->failed = false;
    for (std::size_t n = 0; n < got_.size(); ++n) {
        const std::size_t from = std::min(n * piece_bytes_, wanted_);
        const std::size_t bytes = std::min(piece_bytes_, wanted_ - from);
        // Bytes after a short piece would leave a gap in the window, while empty pieces after it
        // are just the end of the file.
        if (got_[n] == FAILED || (short_piece && got_[n] > 0)) {
            buffer_->failed = true;
            continue;
        }
        if (got_[n] < bytes) short_piece = true;
        total += got_[n];
    }
    buffer_->size = buffer_->carried + total;
    // A file that ends exactly with the window is not noticed here; the next window then reads
    // nothing and sets this.
    buffer_->at_end = total < wanted_;
    offset_ += static_cast<long long>(total);
}

}  // namespace fdmatch
