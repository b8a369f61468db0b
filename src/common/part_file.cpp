/*
 * Settles which file a write will replace and opens a new file beside it for the new contents. The
 * path helpers split the target, so that the temporary shares its directory and ends in its name.
 * Writing, closing and renaming are left to the caller, who gets the descriptor and both paths.
 */
#include "common/part_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fdmatch {

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // In "/a" the slash is at 0 and the part before it is empty, so the root is returned.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

part_file open_part_file(const std::string& path) {
    part_file part;
    part.target = path;
    // A link is followed: the file it names is the one replaced.
    std::error_code failed;
    if (std::filesystem::is_symlink(path, failed)) {
        const std::filesystem::path resolved = std::filesystem::canonical(path, failed);
        if (!failed) part.target = resolved.string();
    }
    struct stat old_status;
    const bool replacing = ::stat(part.target.c_str(), &old_status) == 0;
    const std::string base = directory_of(part.target) + "/.part-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100 && part.descriptor < 0; ++attempt) {
        part.temporary = base + "-" + std::to_string(attempt) + "-" + name_of(part.target);
        part.descriptor = ::open(part.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        part.reason = errno;
        // Only a taken name is worth trying the next number; another errno ends the loop and stays
        // in reason.
        if (part.descriptor < 0 && part.reason != EEXIST) break;
    }
    if (part.descriptor < 0) {
        part.temporary.clear();
        return part;
    }
    part.reason = 0;
    // The umask has already cut the 0666 given to open; fchmod ignores it.
    if (replacing) (void)::fchmod(part.descriptor, old_status.st_mode & 07777);
    return part;
}

}  // namespace fdmatch
