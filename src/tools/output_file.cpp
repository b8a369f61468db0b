#include "tools/output_file.h"

#include <cerrno>
#include <cstring>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"

namespace fdmatch {

output_file::output_file(const std::string& path) {
    if (path.empty() || path == "-") {
        label_ = "standard output";
        stream_ = stdout;
        return;
    }
    label_ = "output file " + shown_name(path);
    stream_ = std::fopen(path.c_str(), "w");
    if (stream_ == nullptr)
        throw fdmatch_error("error creating " + label_ + ": " + std::strerror(errno) + "\n");
    owned_ = true;
}

output_file::~output_file() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

void output_file::finish() {
    // A stream keeps no errno of its failed writes; a failed flush leaves
    // its own, and a write that failed earlier is reported as an I/O error.
    errno = 0;
    bool failed = std::fflush(stream_) != 0;
    int reason = failed ? errno : 0;
    if (!failed && std::ferror(stream_) != 0) {
        failed = true;
        reason = EIO;
    }
    if (owned_) {
        errno = 0;
        const bool close_failed = std::fclose(stream_) != 0;
        if (close_failed && !failed) reason = errno;
        failed = failed || close_failed;
        stream_ = nullptr;
        owned_ = false;
    }
    if (failed)
        throw fdmatch_error("error writing " + label_ + ": " + std::strerror(reason != 0 ? reason : EIO) + "\n");
}

}  // namespace fdmatch
