// Files with no name, for spools a killed process must not leave behind.
#pragma once

#include <string>

namespace fdmatch {

// $TMPDIR, or /tmp when it is unset or empty.
std::string temporary_directory();

// A file in `directory` with no name, open for reading and writing:
// O_TMPFILE where the file system has it, else a file unlinked the moment
// it is made. Sets `linkable` when it can be given a name later (linkat
// through /proc/self/fd). Returns -1 with errno set when neither works.
int unnamed_file(const std::string& directory, bool& linkable);

}  // namespace fdmatch
