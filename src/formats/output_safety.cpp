// Names are compared as the file system and GDAL see them: by identity,
// since one file has many spellings (./a, links, a case-insensitive disk),
// and by a set's stem in any letter case, since GDAL finds a Shapefile's
// sidecars whatever their case.
#include "formats/output_safety.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fdmatch_error.h"
#include "common/part_file.h"
#include "common/text_escaping.h"

namespace fdmatch {

namespace {

namespace fs = std::filesystem;

// The files a Shapefile is made of, its indexes and metadata included.
const char shapefile_set[][9] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx",
                                     ".fbn", ".fbx", ".ain", ".aih", ".atx", ".ixs", ".mxs", ".qmd",
                                     ".fix", ".shp.xml"};
// Other formats whose one dataset is several files of one stem.
const char mapinfo_set[][5] = {".tab", ".dat", ".map", ".id", ".ind"};
const char interchange_set[][5] = {".mif", ".mid"};
const char gml_set[][5] = {".gml", ".xsd", ".gfs"};
// SQLite keeps its journals beside the database, named after all of it.
const char journal_suffixes[][9] = {"-wal", "-shm", "-journal"};

// The cast to unsigned char matters: std::tolower is undefined for a negative value, which a byte
// of a non-ASCII name can be where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text must be longer than the ending, so a file called just ".shp" has no stem and does not
// match.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An inode number is unique only within its device, so both must match.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const file_identity& other) const { return device == other.device && inode == other.inode; }
};

// stat follows links, so a link and its target get the same identity. Any failure, a missing file
// included, gives none, which callers take as no match.
std::optional<file_identity> identity_of(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return file_identity{status.st_dev, status.st_ino};
}

// The set a file name belongs to: its family's tag and its stem, lower
// case; none for a file that stands alone.
std::optional<std::string> set_key(const std::string& name) {
    const std::string low = lower(name);
    for (const char* suffix : journal_suffixes)
        if (ends_with(low, suffix)) return "sqlite:" + low.substr(0, low.size() - std::strlen(suffix));
    // The tag keeps families apart when stems agree: "C.DBF" and "c.shp.xml" both give "shp:c",
    // while "c.dat" gives "tab:c".
    const auto in = [&](const char* tag, const auto& extensions) -> std::optional<std::string> {
        for (const char* extension : extensions)
            if (ends_with(low, extension)) return std::string(tag) + low.substr(0, low.size() - std::strlen(extension));
        return std::nullopt;
    };
    if (auto key = in("shp:", shapefile_set)) return key;
    if (auto key = in("tab:", mapinfo_set)) return key;
    if (auto key = in("mif:", interchange_set)) return key;
    if (auto key = in("gml:", gml_set)) return key;
    // A database is in the set of its own journals.
    return "sqlite:" + low;
}

// Whether `path` lies anywhere under the directory `folder`.
bool lies_under(const std::string& path, const file_identity& folder) {
    std::error_code failed;
    // The output may not exist yet. weakly_canonical resolves links in the part of the path that
    // does and keeps the rest, so the walk goes up through real parents.
    fs::path at = fs::weakly_canonical(fs::absolute(path, failed), failed);
    if (failed) return false;
    // For /d/maps/new/a.shp with "new" not yet made, /d/maps/new has no identity and is passed
    // over, then /d/maps is compared with the folder.
    for (at = at.parent_path(); !at.empty(); at = at.parent_path()) {
        const std::optional<file_identity> here = identity_of(at.string());
        if (here && *here == folder) return true;
        // The root is its own parent, so without this stop the loop would never end.
        if (at == at.root_path()) break;
    }
    return false;
}

// Tests one written file against one input, from the plainest clash to the least visible: inside
// an input folder, the same file, the same set in the same directory, then a link to a member of
// the set. `output` is what the user named and `written` one of the files it brings along; the
// phrase names the first.
std::optional<std::string> file_clash(const std::string& output, const std::string& written,
                                      const named_input& input) {
    const std::string shown_output = "the output file " + shown_name(output);
    const std::string shown_input = shown_name(input.path);
    struct stat status;
    // An input that cannot be examined gives no clash here.
    if (::stat(input.path.c_str(), &status) != 0) return std::nullopt;
    const file_identity input_identity{status.st_dev, status.st_ino};
    if (S_ISDIR(status.st_mode)) {
        if (lies_under(written, input_identity))
            return shown_output + " lies in the folder " + shown_input + ", the " + input.role;
        return std::nullopt;
    }
    // This has a value only when the file is already there; a new file can still clash by its set
    // below.
    const std::optional<file_identity> written_identity = identity_of(written);
    if (written_identity && *written_identity == input_identity)
        return written == output ? shown_output + " is the input " + shown_input
                                 : shown_output + " writes " + shown_name(written) + ", the " + input.role + " " +
                                       shown_input;
    const std::optional<file_identity> here = identity_of(directory_of(written));
    const std::optional<file_identity> there = identity_of(directory_of(input.path));
    // Directories are compared by identity, so "./c.dbf" and "c.shp" meet. set_key gives names
    // outside the listed families a key too, their own in lower case, so two such names match when
    // they differ only in case.
    if (here && there && *here == *there && set_key(name_of(written)) == set_key(name_of(input.path)))
        return shown_output + " is a file of the " + input.role + " " + shown_input;
    // Another name of one of the input's set (a link to its .dbf).
    const std::optional<std::string> input_set = set_key(name_of(input.path));
    if (written_identity && input_set) {
        // With the error code, a directory that cannot be read ends the loop instead of throwing,
        // and no clash is reported.
        std::error_code failed;
        for (fs::directory_iterator entry(directory_of(input.path), failed), end; !failed && entry != end;
             entry.increment(failed)) {
            const std::string member = entry->path().filename().string();
            if (set_key(member) != input_set) continue;
            const std::optional<file_identity> member_identity = identity_of(entry->path().string());
            if (member_identity && *member_identity == *written_identity)
                return shown_output + " is " + shown_name(member) + ", a file of the " + input.role + " " +
                       shown_input;
        }
    }
    return std::nullopt;
}

}  // namespace

// For a Shapefile `path` must contain a dot: without one, substr(npos) throws std::out_of_range.
std::vector<std::string> files_of_output(const std::string& path, bool shapefile) {
    if (!shapefile) return {path};
    const std::size_t dot = path.find_last_of('.');
    const std::string stem = path.substr(0, dot);
    const std::string extension = path.substr(dot);
    // One capital is enough: "c.Shp" counts as upper, so its companions are c.SHX, c.DBF and so
    // on, while the entry for .shp stays "c.Shp" as given.
    const bool upper = lower(extension) != extension;
    std::vector<std::string> files;
    for (const char* member : shapefile_set) {
        std::string name = member;
        if (upper)
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        files.push_back(lower(name) == lower(extension) ? path : stem + name);
    }
    return files;
}

// The first clash found is returned, in the order of the inputs. An empty path or "-" names no
// file to protect against.
std::optional<std::string> output_clash(const std::string& path, bool shapefile,
                                        const std::vector<named_input>& inputs) {
    if (path.empty() || path == "-") return std::nullopt;
    for (const named_input& input : inputs) {
        if (input.path == "-") continue;
        for (const std::string& written : files_of_output(path, shapefile))
            if (std::optional<std::string> clash = file_clash(path, written, input)) return clash;
    }
    return std::nullopt;
}

// lstat looks at the link itself, so one whose target is gone still counts; is_directory uses stat
// and follows it.
bool path_exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

bool is_directory(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

replacement_file::replacement_file(const std::string& target, const std::string& label)
    : label_(label) {
    // A file its owner may not write stays, as writing it in place would.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw fdmatch_error("error creating " + label_ + ": " + std::strerror(errno) + "\n");
    // Nothing is owned until this succeeds. A throw from the constructor skips the destructor, so
    // the members are filled in only after the last check.
    part_file part = open_part_file(target);
    if (part.descriptor < 0)
        throw fdmatch_error("error creating " + label_ + ": " + std::strerror(part.reason) + "\n");
    target_ = std::move(part.target);
    temporary_ = std::move(part.temporary);
    descriptor_ = part.descriptor;
}

// Cleans up after an exception or an abandoned write: an open descriptor is closed, and the
// temporary file is removed unless it has become the target.
replacement_file::~replacement_file() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void replacement_file::write(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked: if 4 of 10 go out, the pointer moves on by 4 and
        // the loop tries the other 6. A call interrupted by a signal is simply repeated.
        const ssize_t written = ::write(descriptor_, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw fdmatch_error("error writing " + label_ + ": " + std::strerror(errno) + "\n");
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

void replacement_file::close() {
    if (descriptor_ < 0) return;
    const int fd = descriptor_;
    // Cleared before anything can throw, so the destructor cannot close the same number twice. It
    // also makes a second close() do nothing, which lets commit() follow an explicit one.
    descriptor_ = -1;
    // A disk that is full may say so only when the data is flushed.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        // Saved first, because the close that follows may change errno.
        const int reason = errno;
        ::close(fd);
        throw fdmatch_error("error writing " + label_ + ": " + std::strerror(reason) + "\n");
    }
    if (::close(fd) != 0) throw fdmatch_error("error writing " + label_ + ": " + std::strerror(errno) + "\n");
}

void replacement_file::commit() {
    // Flushing comes before the rename: if it fails, the exception leaves the old target
    // untouched.
    close();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw fdmatch_error("error writing " + label_ + ": " + std::strerror(errno) + "\n");
    // Set only once the rename has worked; until then the destructor still removes the temporary
    // file.
    committed_ = true;
}

}  // namespace fdmatch
