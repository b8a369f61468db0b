#include "tools/output_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fdmatch_error.h"
#include "common/part_file.h"
#include "common/text_escaping.h"

namespace fdmatch {

output_file::output_file(const std::string& path) {
    if (path.empty() || path == "-") {
        label_ = "standard output";
        stream_ = stdout;
        return;
    }
    label_ = "output file " + shown_name(path);
    const auto refuse = [&](const std::string& reason) {
        throw fdmatch_error("error creating " + label_ + ": " + reason + "\n");
    };
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) refuse("it is a directory; name a file to write");
    if (exists && !S_ISREG(status.st_mode)) {
        stream_ = std::fopen(path.c_str(), "w");
        if (stream_ == nullptr) refuse(std::strerror(errno));
        owned_ = true;
        return;
    }
    // A file its owner may not write stays, as writing it in place would.
    if (exists && ::access(path.c_str(), W_OK) != 0) refuse(std::strerror(errno));
    part_file part = open_part_file(path);
    if (part.descriptor < 0) {
        // A file one may write in a directory one may not add to is
        // written in place, as it always was.
        if (!exists || (part.reason != EACCES && part.reason != EPERM)) refuse(std::strerror(part.reason));
        stream_ = std::fopen(path.c_str(), "w");
        if (stream_ == nullptr) refuse(std::strerror(errno));
        owned_ = true;
        return;
    }
    target_ = std::move(part.target);
    temporary_ = std::move(part.temporary);
    stream_ = ::fdopen(part.descriptor, "w");
    if (stream_ == nullptr) {
        const int reason = errno;
        ::close(part.descriptor);
        ::unlink(temporary_.c_str());
        temporary_.clear();
        refuse(std::strerror(reason));
    }
    owned_ = true;
}

output_file::~output_file() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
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
    // A full disk may say so only when the data is flushed to it.
    if (!failed && !temporary_.empty() && ::fsync(fileno(stream_)) != 0 && errno != EINVAL) {
        failed = true;
        reason = errno;
    }
    if (owned_) {
        errno = 0;
        const bool close_failed = std::fclose(stream_) != 0;
        if (close_failed && !failed) reason = errno;
        failed = failed || close_failed;
        stream_ = nullptr;
        owned_ = false;
    }
    if (!failed && !temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            failed = true;
            reason = errno;
        } else {
            temporary_.clear();
        }
    }
    if (failed)
        throw fdmatch_error("error writing " + label_ + ": " + std::strerror(reason != 0 ? reason : EIO) + "\n");
}

}  // namespace fdmatch
