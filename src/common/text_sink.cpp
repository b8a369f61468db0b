// Buffered text stream over a C stream.
#include "common/text_sink.h"

#include <sys/uio.h>
#include <unistd.h>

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

// The buffer and then `s`, straight to the stream's file, once what the
// stream itself buffers has gone before them. A stream without a file
// descriptor takes them through its own buffer.
void text_sink::write_gathered(const char* s, std::size_t n) {
    if (stream_ == nullptr || write_error_ != 0) {
        used_ = 0;
        return;
    }
    errno = 0;
    if (std::fflush(stream_) != 0) {
        used_ = 0;
        note_failure();
        return;
    }
    const int fd = ::fileno(stream_);
    if (fd < 0) {
        flush();
        write_through(s, n);
        return;
    }
    iovec parts[2] = {{buffer_.get(), used_}, {const_cast<char*>(s), n}};
    iovec* next = used_ != 0 ? parts : parts + 1;
    int left = used_ != 0 ? 2 : 1;
    used_ = 0;
    while (left > 0) {
        errno = 0;
        const ssize_t written = ::writev(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            note_failure();
            return;
        }
        // A short write: on with the rest of the part it ended in.
        std::size_t done = static_cast<std::size_t>(written);
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

// Only the first failure is kept: it is the one that lost output, and what
// follows it (a stream left in its error state) says nothing new.
void text_sink::note_failure() {
    if (write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

}  // namespace fdmatch
