// Buffered text stream over a C stream.
#include "common/text_sink.h"

#include <cerrno>

namespace fdmatch {

text_sink::text_sink(std::size_t capacity)
    : capacity_(capacity < MIN_CAPACITY ? MIN_CAPACITY : capacity),
      buffer_(new char[capacity_]) {
    static_assert(FORMAT_LF_CAPACITY <= MIN_CAPACITY, "a real must fit an empty buffer");
}

text_sink::~text_sink() { close(); }

bool text_sink::open(const char* path) {
    close();
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    stream_ = f;
    owns_stream_ = true;
    discard_ = false;
    write_error_ = 0;
    return true;
}

void text_sink::attach(std::FILE* stream) {
    close();
    stream_ = stream;
    owns_stream_ = false;
    discard_ = false;
    write_error_ = 0;
}

void text_sink::collect() {
    close();
    collecting_ = true;
    discard_ = false;
    write_error_ = 0;
}

void text_sink::take_collected(std::string& out) {
    if (!collecting_) return;
    collected_.append(buffer_.get(), used_);
    used_ = 0;
    out.swap(collected_);
    collected_.clear();
}

void text_sink::discard() {
    flush();
    discard_ = true;
}

void text_sink::close() {
    // What a collecting sink holds is dropped with it; appending it first
    // could only fail, out of memory, in a destructor.
    if (collecting_)
        used_ = 0;
    else
        flush();
    // A file system may report a failed write only when the file is closed.
    if (owns_stream_ && stream_ != nullptr) {
        errno = 0;
        if (std::fclose(stream_) != 0) note_failure();
    }
    stream_ = nullptr;
    owns_stream_ = false;
    discard_ = true;
    collecting_ = false;
    collected_.clear();
}

void text_sink::flush() {
    if (collecting_) {
        collected_.append(buffer_.get(), used_);
        used_ = 0;
        return;
    }
    const std::size_t n = used_;
    used_ = 0;
    if (stream_ == nullptr || write_error_ != 0) return;
    errno = 0;
    if (n != 0 && std::fwrite(buffer_.get(), 1, n, stream_) != n) {
        note_failure();
        return;
    }
    if (std::fflush(stream_) != 0) note_failure();
}

void text_sink::write_through(const char* s, std::size_t n) {
    if (collecting_) {
        collected_.append(s, n);
        return;
    }
    if (stream_ == nullptr || write_error_ != 0) return;
    errno = 0;
    if (std::fwrite(s, 1, n, stream_) != n) note_failure();
}

// Only the first failure is kept: it is the one that lost output, and what
// follows it (a stream left in its error state) says nothing new.
void text_sink::note_failure() {
    if (write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

}  // namespace fdmatch
