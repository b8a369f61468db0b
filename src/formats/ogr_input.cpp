#include "formats/ogr_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "common/fdmatch_error.h"
#include "formats/polygon_text_reader.h"

namespace fdmatch {

namespace {

// The name the copy of a stream goes by: the last component of the path
// as given, so that drivers that go by the extension (CSV) find it and a
// layer named after its file gets the user's name ("-" is "stdin").
std::string copy_name_for(const std::string& path) {
    if (path == "-") return "stdin";
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.empty() || base == "." || base == ".." ? "input" : base;
}

std::string temporary_directory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

ogr_input::ogr_input(const std::string& path, const std::string& role) : source_(path, role) {}

ogr_input::~ogr_input() {
    if (!copy_path_.empty()) ::unlink(copy_path_.c_str());
    if (!copy_directory_.empty()) ::rmdir(copy_directory_.c_str());
}

bool ogr_input::holds_polygon_text() {
    if (source_.is_directory()) return false;
    const std::string_view start = source_.start();
    if (start.empty()) throw fdmatch_error("error in " + label() + ": the file is empty\n");
    return looks_like_polygon_text(start);
}

const std::string& ogr_input::ogr_name() {
    if (!ogr_name_.empty()) return ogr_name_;
    if (source_.is_directory() || source_.is_regular()) {
        ogr_name_ = source_.path();
        // Release the descriptor now: OGR opens the file by its own means.
        source_.release();
    } else {
        copy_stream();
        ogr_name_ = copy_path_;
    }
    return ogr_name_;
}

void ogr_input::copy_stream() {
    std::string directory = temporary_directory() + "/fdmatch-input-XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr)
        throw fdmatch_error("error copying " + label() + " to a temporary file: " + std::strerror(errno) + "\n");
    copy_directory_ = directory;
    copy_path_ = directory + "/" + copy_name_for(source_.path());
    std::FILE* copy = std::fopen(copy_path_.c_str(), "wbx");
    if (copy == nullptr)
        throw fdmatch_error("error copying " + label() + " to a temporary file: " + std::strerror(errno) + "\n");
    // The block already looked at first, then the rest of the stream.
    const std::string_view start = source_.start();
    bool written = std::fwrite(start.data(), 1, start.size(), copy) == start.size();
    std::vector<char> block(1 << 16);
    int read_error = 0;
    while (written) {
        errno = 0;
        const std::size_t n = std::fread(block.data(), 1, block.size(), source_.stream());
        if (n == 0) {
            if (std::ferror(source_.stream())) read_error = errno != 0 ? errno : EIO;
            break;
        }
        written = std::fwrite(block.data(), 1, n, copy) == n;
    }
    const int write_error = written ? 0 : (errno != 0 ? errno : EIO);
    const bool closed = std::fclose(copy) == 0;
    if (read_error != 0)
        throw fdmatch_error("error reading " + label() + ": " + std::strerror(read_error) + "\n");
    if (write_error != 0 || !closed)
        throw fdmatch_error("error copying " + label() + " to a temporary file: " +
                           std::strerror(write_error != 0 ? write_error : errno) + "\n");
}

}  // namespace fdmatch
