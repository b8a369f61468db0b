// Opening an input by what it is on the file system, with the system's
// reason when it can't be.
#include "formats/input_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "formats/format_error.h"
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

// A name as a message may show it: every control byte (a line feed, a CR,
// an escape) becomes '?', so the message stays one line.
std::string shown(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return name;
}

std::string temporary_directory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

input_file::input_file(const std::string& path, const std::string& role)
    : path_(path),
      display_name_(path == "-" ? std::string("standard input") : path),
      label_(role + " " + shown(display_name_)) {
    if (path == "-") {
        stream_ = stdin;
    } else {
        struct stat status;
        if (::stat(path.c_str(), &status) != 0)
            throw format_error("error opening " + label_ + ": " + std::strerror(errno) + "\n");
        is_directory_ = S_ISDIR(status.st_mode);
        is_regular_ = S_ISREG(status.st_mode);
        if (is_directory_) {
            // A directory is one of OGR's data sources (a folder of
            // Shapefiles); whether it may be read is for OGR to find out.
            return;
        }
        stream_ = std::fopen(path.c_str(), "rb");
        if (stream_ == nullptr)
            throw format_error("error opening " + label_ + ": " + std::strerror(errno) + "\n");
        owns_stream_ = true;
    }
    lines_ = std::make_unique<block_line_reader>(stream_);
}

input_file::~input_file() {
    if (owns_stream_) std::fclose(stream_);
    if (!copy_path_.empty()) ::unlink(copy_path_.c_str());
    if (!copy_directory_.empty()) ::rmdir(copy_directory_.c_str());
}

bool input_file::holds_polygon_text() {
    if (is_directory_) return false;
    const std::string_view start = lines_->peek();
    if (lines_->read_error() != 0)
        throw format_error("error reading " + label_ + ": " + std::strerror(lines_->read_error()) + "\n");
    if (start.empty()) throw format_error("error in " + label_ + ": the file is empty\n");
    return looks_like_polygon_text(start);
}

bool input_file::is_empty() {
    if (is_directory_) return false;
    const std::string_view start = lines_->peek();
    if (lines_->read_error() != 0)
        throw format_error("error reading " + label_ + ": " + std::strerror(lines_->read_error()) + "\n");
    return start.empty();
}

const std::string& input_file::ogr_name() {
    if (!ogr_name_.empty()) return ogr_name_;
    if (is_directory_ || is_regular_) {
        ogr_name_ = path_;
        // Release the descriptor now: OGR opens the file by its own means.
        if (owns_stream_) std::fclose(stream_);
        owns_stream_ = false;
        lines_.reset();
    } else {
        copy_stream();
        ogr_name_ = copy_path_;
    }
    return ogr_name_;
}

void input_file::copy_stream() {
    std::string directory = temporary_directory() + "/fdmatch-input-XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr)
        throw format_error("error copying " + label_ + " to a temporary file: " + std::strerror(errno) + "\n");
    copy_directory_ = directory;
    copy_path_ = directory + "/" + copy_name_for(path_);
    std::FILE* copy = std::fopen(copy_path_.c_str(), "wbx");
    if (copy == nullptr)
        throw format_error("error copying " + label_ + " to a temporary file: " + std::strerror(errno) + "\n");
    // The block already looked at first, then the rest of the stream.
    const std::string_view start = lines_->peek();
    bool written = std::fwrite(start.data(), 1, start.size(), copy) == start.size();
    std::vector<char> block(1 << 16);
    int read_error = 0;
    while (written) {
        errno = 0;
        const std::size_t n = std::fread(block.data(), 1, block.size(), stream_);
        if (n == 0) {
            if (std::ferror(stream_)) read_error = errno != 0 ? errno : EIO;
            break;
        }
        written = std::fwrite(block.data(), 1, n, copy) == n;
    }
    const int write_error = written ? 0 : (errno != 0 ? errno : EIO);
    const bool closed = std::fclose(copy) == 0;
    if (read_error != 0)
        throw format_error("error reading " + label_ + ": " + std::strerror(read_error) + "\n");
    if (write_error != 0 || !closed)
        throw format_error("error copying " + label_ + " to a temporary file: " +
                           std::strerror(write_error != 0 ? write_error : errno) + "\n");
}

}  // namespace fdmatch
