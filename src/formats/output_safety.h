// What an output may write over: never a file of an input (a Shapefile's
// sidecars, the members of a folder, in any letter case), never a
// directory; and how a file is replaced so that a failed write leaves the
// old one as it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fdmatch {

struct named_input {
    std::string role;  // "map file"
    std::string path;  // "-": standard input, never clashes
};

// The files writing a layer or table at `path` puts down or replaces:
// `path` itself, and for a Shapefile every file of its set (.shx, .dbf,
// .prj, .cpg, the indexes), in the letter case of its extension.
std::vector<std::string> files_of_output(const std::string& path, bool shapefile);

// Why an output at `path` would write over an input, as a phrase for a
// usage message ("the output file c.dbf is a file of the candidate file
// c.shp"); none when it would not. Files are compared by identity (device
// and inode) and by their set's stem, case-insensitively, in the same
// directory; a file anywhere under an input folder is that input's.
std::optional<std::string> output_clash(const std::string& path, bool shapefile,
                                        const std::vector<named_input>& inputs);

// Whether anything is at `path` (a dangling link counts).
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

// Writes a new version of a file beside it and puts it in place by renaming,
// so the old file stays whole until the new one is. The temporary file is
// created in the target's directory (the rename never crosses file
// systems) with the target's permissions, or the umask's for a new file;
// it is removed unless commit() ran.
class replacement_file {
public:
    // Throws fdmatch_error("error creating " + label + ": REASON\n").
    replacement_file(const std::string& target, const std::string& label);
    ~replacement_file();
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    const std::string& temporary_path() const { return temporary_; }
    int descriptor() const { return descriptor_; }
    // Writes all of `size` bytes; throws fdmatch_error("error writing " +
    // label + ": REASON\n") with the system's reason (a full disk).
    void write(const void* data, std::size_t size);
    // Flushes to the disk and closes; throws as write does.
    void close();
    // Renames the temporary file onto the target (after close()); throws as
    // write does.
    void commit();

private:
    std::string target_;
    std::string label_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace fdmatch
