// Lines are cut out of a block buffer where they fit and gathered in a string
// only when they cross a block's end, so ordinary files are not copied twice.
#include "polygon/line_reader.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"

namespace fdmatch {

// Overwrites the block, so callers come here only once pos_ has reached len_, and views into the
// old block die. The end is remembered: a finished stream isn't read again.
bool line_reader::refill() {
    if (at_end_) return false;
    // Cleared so that a stale errno isn't taken for this read's; EIO stands in when the failure
    // sets none.
    errno = 0;
    len_ = std::fread(buffer_, 1, sizeof buffer_, stream_);
    pos_ = 0;
    if (len_ == 0) {
        if (std::ferror(stream_)) read_error_ = errno != 0 ? errno : EIO;
        at_end_ = true;
        return false;
    }
    return true;
}

// Consumes nothing: next() still returns these bytes. Empty after a failed read too, so
// read_error() must tell the two apart.
std::string_view line_reader::peek() {
    if (pos_ == len_ && !too_long_) refill();
    return std::string_view(buffer_ + pos_, len_ - pos_);
}

// The line comes without its line feed and points into buffer_ or long_line_, so it holds only
// until the next read. A last line lacking a line feed still counts.
bool line_reader::next(std::string_view& line) {
    if (too_long_) return false;
    if (pos_ == len_ && !refill()) return false;
    const char* start = buffer_ + pos_;
    const void* found = std::memchr(start, '\n', len_ - pos_);
    if (found != nullptr) {
        const char* end = static_cast<const char*>(found);
        line = std::string_view(start, static_cast<std::size_t>(end - start));
        pos_ += line.size() + 1;
        ++line_number_;
        return true;
    }
    // Saved before refill() overwrites it. With "ab" ending one block and "c\nd" starting the
    // next, the line is "abc" and pos_ becomes 2, at "d".
    long_line_.assign(start, len_ - pos_);
    pos_ = len_;
    while (refill()) {
        const void* nl = std::memchr(buffer_, '\n', len_);
        if (nl != nullptr) {
            std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_);
            long_line_.append(buffer_, n);
            pos_ = n + 1;
            break;
        }
        long_line_.append(buffer_, len_);
        pos_ = len_;
        if (long_line_.size() > MAX_LINE_LENGTH) {
            too_long_ = true;
            at_end_ = true;
            return false;
        }
    }
    // A line cut short by a failed read is no line.
    if (read_error_ != 0) return false;
    // The check in the loop only bounds the memory a line without line feeds
    // takes; the limit itself holds here, for the line as read.
    if (long_line_.size() > MAX_LINE_LENGTH) {
        too_long_ = true;
        at_end_ = true;
        return false;
    }
    line = long_line_;
    ++line_number_;
    return true;
}

std::string input_label(const std::string& path, const std::string& role) {
    return role + " " + (path == "-" ? std::string("standard input") : shown_name(path));
}

// A directory opens without error but gets no stream or reader; lines() reports it on first use.
input_source::input_source(const std::string& path, const std::string& role)
    : path_(path),
      display_name_(path == "-" ? std::string("standard input") : path),
      label_(input_label(path, role)) {
    if (path == "-") {
        stream_ = stdin;
    } else {
        struct stat status;
        if (::stat(path.c_str(), &status) != 0)
            throw fdmatch_error("error opening " + label_ + ": " + std::strerror(errno) + "\n");
        is_directory_ = S_ISDIR(status.st_mode);
        is_regular_ = S_ISREG(status.st_mode);
        if (is_directory_) return;
        stream_ = std::fopen(path.c_str(), "rb");
        if (stream_ == nullptr)
            throw fdmatch_error("error opening " + label_ + ": " + std::strerror(errno) + "\n");
        owns_stream_ = true;
    }
    lines_ = std::make_unique<line_reader>(stream_);
}

// Standard input is never owned, so it stays open.
input_source::~input_source() {
    if (owns_stream_) std::fclose(stream_);
}

line_reader& input_source::lines() {
    if (!lines_) throw fdmatch_error("error reading " + label_ + ": " + std::strerror(EISDIR) + "\n");
    return *lines_;
}

// Throws on a failed first read, which would otherwise look like empty input.
std::string_view input_source::start() {
    line_reader& reader = lines();
    const std::string_view bytes = reader.peek();
    if (reader.read_error() != 0)
        throw fdmatch_error("error reading " + label_ + ": " + std::strerror(reader.read_error()) + "\n");
    return bytes;
}

// The directory test comes first because start() would throw for one.
bool input_source::is_empty() { return !is_directory_ && start().empty(); }

// Dropping ownership keeps the destructor from closing the stream twice; views into the reader's
// buffer end here.
void input_source::release() {
    if (owns_stream_) std::fclose(stream_);
    owns_stream_ = false;
    stream_ = nullptr;
    lines_.reset();
}

}  // namespace fdmatch
