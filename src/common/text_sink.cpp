// Buffered text stream over a C stream.
#include "common/text_sink.h"

namespace fdmatch {

text_sink::~text_sink() { close(); }

bool text_sink::open(const char* path) {
    close();
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    stream_ = f;
    owns_stream_ = true;
    discard_ = false;
    return true;
}

void text_sink::attach(std::FILE* stream) {
    close();
    stream_ = stream;
    owns_stream_ = false;
    discard_ = false;
}

void text_sink::collect() {
    close();
    collecting_ = true;
    discard_ = false;
}

void text_sink::take_collected(std::string& out) {
    if (!collecting_) return;
    collected_.append(buffer_, used_);
    used_ = 0;
    out.swap(collected_);
    collected_.clear();
}

void text_sink::discard() {
    flush();
    discard_ = true;
}

void text_sink::close() {
    flush();
    if (owns_stream_ && stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    owns_stream_ = false;
    discard_ = true;
    collecting_ = false;
    collected_.clear();
}

void text_sink::flush() {
    if (collecting_) {
        collected_.append(buffer_, used_);
        used_ = 0;
        return;
    }
    if (used_ != 0 && stream_ != nullptr) std::fwrite(buffer_, 1, used_, stream_);
    used_ = 0;
    if (stream_ != nullptr) std::fflush(stream_);
}

void text_sink::write_through(const char* s, std::size_t n) {
    if (collecting_) {
        collected_.append(s, n);
        return;
    }
    if (stream_ != nullptr) std::fwrite(s, 1, n, stream_);
}

}  // namespace fdmatch
