#include "tools/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"

namespace fdmatch {

namespace {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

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
    // A link is followed: the file it names is the one replaced.
    target_ = path;
    std::error_code failed;
    if (std::filesystem::is_symlink(path, failed)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, failed);
        if (!failed) target_ = resolved.string();
    }
    int descriptor = -1;
    int reason = 0;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary_ = directory_of(target_) + "/.part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                     "-" + name_of(target_);
        descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        reason = errno;
        if (descriptor < 0 && reason != EEXIST) break;
    }
    if (descriptor < 0) {
        temporary_.clear();
        // A file one may write in a directory one may not add to is
        // written in place, as it always was.
        if (!exists || (reason != EACCES && reason != EPERM)) refuse(std::strerror(reason));
        target_.clear();
        stream_ = std::fopen(path.c_str(), "w");
        if (stream_ == nullptr) refuse(std::strerror(errno));
        owned_ = true;
        return;
    }
    if (exists) (void)::fchmod(descriptor, status.st_mode & 07777);
    stream_ = ::fdopen(descriptor, "w");
    if (stream_ == nullptr) {
        reason = errno;
        ::close(descriptor);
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
