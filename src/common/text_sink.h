// A buffered text stream: the console and every listing file write through
// one, so a run makes few system calls however many lines it prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/fixed_format.h"

namespace fdmatch {

class text_sink {
public:
    // `capacity` bytes are buffered between writes (at least
    // MIN_CAPACITY): a sink that only collects a worker's lines needs few.
    explicit text_sink(std::size_t capacity = DEFAULT_CAPACITY);
    text_sink(const text_sink&) = delete;
    text_sink& operator=(const text_sink&) = delete;
    ~text_sink();

    // Creates (or empties) the file `path` for writing; false when it can't.
    bool open(const char* path);
    // Writes to a stream the caller keeps open (standard output).
    void attach(std::FILE* stream);
    // Everything written from now on is dropped, unformatted.
    void discard();
    // Everything written from now on is kept in memory until taken: the
    // lines a worker thread makes for the console, handed over in order.
    void collect();
    // Moves what was kept since the last call into `out`, whose storage
    // then holds what comes next, so a sink and its taker that trade
    // strings stop allocating once the strings are large enough.
    void take_collected(std::string& out);
    // Closes an opened file, after writing what is buffered.
    void close();
    bool discarding() const { return discard_; }

    void flush();

    // The errno of the first write, flush or close of this stream that
    // failed, 0 while none has. The error sticks until the next open() or
    // attach(), and from it on the sink writes nothing more, so a caller
    // that checks after its last flush or close learns of any write lost.
    int write_error() const { return write_error_; }

    text_sink& text(const char* s, std::size_t n) {
        if (discard_) return *this;
        if (n > capacity_ - used_ || n >= GATHERED_TEXT) {
            // A long text goes out with what is buffered, as it is: copied
            // into the buffer it would only be copied again.
            if (n >= GATHERED_TEXT && !collecting_) {
                write_gathered(s, n);
                return *this;
            }
            flush();
            if (n > capacity_) {
                write_through(s, n);
                return *this;
            }
        }
        std::memcpy(buffer_.get() + used_, s, n);
        used_ += n;
        return *this;
    }
    template <std::size_t N>
    text_sink& text(const char (&literal)[N]) {
        return text(literal, N - 1);
    }
    // A real as "%lf".
    text_sink& lf(double v) {
        if (discard_) return *this;
        reserve(FORMAT_LF_CAPACITY);
        used_ += format_lf(v, buffer_.get() + used_);
        return *this;
    }
    // An integer as "%d".
    text_sink& d(int v) {
        if (discard_) return *this;
        reserve(12);
        used_ += format_int(v, buffer_.get() + used_);
        return *this;
    }

    static constexpr std::size_t DEFAULT_CAPACITY = 1 << 16;
    // Texts of this many bytes or more are written where they are, after
    // what is buffered, in one system call.
    static constexpr std::size_t GATHERED_TEXT = 1 << 13;
    // Room for the longest "%lf" and any integer.
    static constexpr std::size_t MIN_CAPACITY = 1024;

private:
    void reserve(std::size_t n) {
        if (capacity_ - used_ < n) flush();
    }
    void write_through(const char* s, std::size_t n);
    void write_gathered(const char* s, std::size_t n);
    void note_failure();

    std::FILE* stream_ = nullptr;
    bool owns_stream_ = false;
    bool discard_ = true;
    int write_error_ = 0;
    bool collecting_ = false;
    std::string collected_;
    std::size_t used_ = 0;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace fdmatch
