#include "polygon/window_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace fdmatch {

window_memory::window_memory(std::size_t bytes) : size_(bytes) {
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where it is not taken the memory works as well.
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    bytes_ = static_cast<char*>(block);
}

window_memory::~window_memory() { ::munmap(bytes_, size_); }

void window_reader::begin(window_buffer& buffer) {
    buffer_ = &buffer;
    wanted_ = window_bytes_ - buffer.carried;
    piece_bytes_ = (wanted_ + got_.size() - 1) / got_.size();
}

void window_reader::read_piece(std::size_t n) {
    const std::size_t from = std::min(n * piece_bytes_, wanted_);
    const std::size_t bytes = std::min(piece_bytes_, wanted_ - from);
    char* into = buffer_->data + buffer_->carried + from;
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t r = ::pread(descriptor_, into + got, bytes - got,
                                  static_cast<off_t>(offset_ + static_cast<long long>(from + got)));
        if (r < 0 && errno == EINTR) continue;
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
        if (got_[n] == FAILED || (short_piece && got_[n] > 0)) {
            buffer_->failed = true;
            continue;
        }
        if (got_[n] < bytes) short_piece = true;
        total += got_[n];
    }
    buffer_->size = buffer_->carried + total;
    buffer_->at_end = total < wanted_;
    offset_ += static_cast<long long>(total);
}

}  // namespace fdmatch
