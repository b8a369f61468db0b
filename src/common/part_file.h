// A file written apart, beside the one it replaces, and renamed into place
// once whole, so that a write that fails leaves the old file as it was.
#pragma once

#include <string>

namespace fdmatch {

// The directory part of a path ("." when it has none) and its last name.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

// Where a new version of `path` is written: `target` is the file a link at
// `path` names (or `path` itself), `temporary` a hidden file created beside
// it, exclusively, ending in the target's name so that a driver that goes
// by the extension takes it for what it is; the rename then never crosses
// file systems. It takes the old file's permissions, or the umask's for a
// new one. `descriptor` is -1 and `reason` the system's errno when no such
// file can be made.
struct part_file {
    std::string target;
    std::string temporary;
    int descriptor = -1;
    int reason = 0;
};
part_file open_part_file(const std::string& path);

}  // namespace fdmatch
