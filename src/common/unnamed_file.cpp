/*
 * Makes spool files without a lasting name, trying O_TMPFILE first and falling back to a named
 * file that is unlinked at once.
 */
#include "common/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace fdmatch {

std::string temporary_directory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

int unnamed_file(const std::string& directory, bool& linkable) {
#ifdef O_TMPFILE
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        linkable = true;
        return fd;
    }
#endif
    linkable = false;
    std::string name = directory + "/fdmatch-spool-XXXXXX";
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    // mkostemp has put the real name in place of the X's, so this unlinks the file just made.
    if (made >= 0) ::unlink(name.c_str());
    return made;
}

}  // namespace fdmatch
