// Lines are cut out of the block buffer where they fit and gathered in a
// string only when they cross a block's end, so a file is not copied twice.
#include "formats/block_line_reader.h"

#include <cerrno>
#include <cstring>

namespace fdmatch {

block_line_reader::block_line_reader(std::FILE* stream) : stream_(stream), buffer_(1 << 16) {}

bool block_line_reader::refill() {
    if (at_end_) return false;
    errno = 0;
    len_ = std::fread(buffer_.data(), 1, buffer_.size(), stream_);
    pos_ = 0;
    if (len_ == 0) {
        if (std::ferror(stream_)) read_error_ = errno != 0 ? errno : EIO;
        at_end_ = true;
        return false;
    }
    return true;
}

std::string_view block_line_reader::peek() {
    if (pos_ == len_ && !too_long_) refill();
    return std::string_view(buffer_.data() + pos_, len_ - pos_);
}

bool block_line_reader::next(std::string_view& line) {
    if (too_long_) return false;
    if (pos_ == len_ && !refill()) return false;
    const char* start = buffer_.data() + pos_;
    const void* found = std::memchr(start, '\n', len_ - pos_);
    if (found != nullptr) {
        const char* end = static_cast<const char*>(found);
        line = std::string_view(start, static_cast<std::size_t>(end - start));
        pos_ += line.size() + 1;
        ++line_number_;
        return true;
    }
    long_line_.assign(start, len_ - pos_);
    pos_ = len_;
    while (refill()) {
        const void* nl = std::memchr(buffer_.data(), '\n', len_);
        const std::size_t n = nl != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data())
                                  : len_;
        if (long_line_.size() + n > MAX_TEXT_LINE_LENGTH) {
            too_long_ = true;
            at_end_ = true;
            return false;
        }
        long_line_.append(buffer_.data(), n);
        pos_ = nl != nullptr ? n + 1 : len_;
        if (nl != nullptr) break;
    }
    // A line cut short by a failed read is no line.
    if (read_error_ != 0) return false;
    if (long_line_.size() > MAX_TEXT_LINE_LENGTH) {
        too_long_ = true;
        return false;
    }
    line = long_line_;
    ++line_number_;
    return true;
}

}  // namespace fdmatch
