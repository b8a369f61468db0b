#include "formats/ogr_input.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "common/unnamed_file.h"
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

// The side file GML's reader writes beside the file it reads: the name
// with its extension replaced by .gfs.
std::string gfs_name_for(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".gfs";
}

// What a signal that ends the process must remove first: the named copies
// and their directories. Signals are the process's, so this table is too;
// the handler reads only slots marked armed, whose names are complete.
constexpr int cleanup_slots = 8;
constexpr std::size_t cleanup_name_size = 4096;

struct cleanup_entry {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 armed
    char directory[cleanup_name_size];
    char file[cleanup_name_size];
    char side_file[cleanup_name_size];
};

struct cleanup_registry {
    cleanup_entry entries[cleanup_slots];
    std::atomic<bool> handlers_installed{false};
};

cleanup_registry signal_cleanup;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_copies_and_reraise(int signal_number) {
    for (cleanup_entry& entry : signal_cleanup.entries) {
        if (entry.state.load() != 2) continue;
        ::unlink(entry.file);
        ::unlink(entry.side_file);
        ::rmdir(entry.directory);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_handlers() {
    if (signal_cleanup.handlers_installed.exchange(true)) return;
    for (const int signal_number : cleanup_signals) {
        struct sigaction previous;
        if (::sigaction(signal_number, nullptr, &previous) != 0) continue;
        // An ignored signal (nohup's SIGHUP) stays ignored; a handler of the
        // program's own stays its own.
        if (previous.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_copies_and_reraise;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_number, &action, nullptr);
    }
}

bool fits(const std::string& name) { return name.size() < cleanup_name_size; }

// The slot holding these names, or -1 when every slot is taken or a name is
// too long for one (the copy is then removed on an ordinary exit only).
int arm_cleanup(const std::string& directory, const std::string& file, const std::string& side_file) {
    if (!fits(directory) || !fits(file) || !fits(side_file)) return -1;
    install_handlers();
    for (int slot = 0; slot < cleanup_slots; ++slot) {
        int expected = 0;
        cleanup_entry& entry = signal_cleanup.entries[slot];
        if (!entry.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(entry.directory, directory.c_str(), directory.size() + 1);
        std::memcpy(entry.file, file.c_str(), file.size() + 1);
        std::memcpy(entry.side_file, side_file.c_str(), side_file.size() + 1);
        entry.state.store(2);
        return slot;
    }
    return -1;
}

void disarm_cleanup(int slot) {
    if (slot >= 0) signal_cleanup.entries[slot].state.store(0);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether some driver of OGR might read a stream that begins with `start`:
// one that recognises its first block, or, for bytes without a NUL, the CSV
// driver the stream is offered to by name. Lets an endless device
// (/dev/zero, /dev/urandom) be refused at its first block instead of being
// copied up to the limit.
bool may_be_vector_data(std::string_view start, const std::string& copy_name) {
    if (std::memchr(start.data(), '\0', start.size()) == nullptr) return true;
    char key[64];
    std::snprintf(key, sizeof key, "/vsimem/fdmatch-probe-%p/", static_cast<const void*>(start.data()));
    const std::string probe = key + copy_name;
    VSILFILE* file = VSIFileFromMemBuffer(probe.c_str(),
                                          reinterpret_cast<GByte*>(const_cast<char*>(start.data())),
                                          static_cast<vsi_l_offset>(start.size()), FALSE);
    if (file == nullptr) return true;
    VSIFCloseL(file);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDriverH driver = GDALIdentifyDriverEx(probe.c_str(), GDAL_OF_VECTOR, nullptr, nullptr);
    CPLPopErrorHandler();
    VSIUnlink(probe.c_str());
    return driver != nullptr;
}

bool is_group_code(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return false;
    while (i < line.size() && line[i] == ' ') ++i;
    return i == line.size();
}

std::string trimmed_value(const std::string& line) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

// OGR's DXF reader can loop without end on a file whose group codes are not
// numbers or that ends early, so a file that begins as DXF is checked
// first: every other line, up to the end-of-file record, is a whole number,
// and that record is there. Lines end as that
// reader ends them: at CR LF, LF CR, LF or CR.
void check_dxf_group_codes(const std::string& path, const std::string& label) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return;  // OGR opens it, and says why it can't
    constexpr std::size_t kept = 64;  // more than any group code or EOF takes
    std::vector<char> block(1 << 16);
    std::string line;
    std::size_t line_length = 0;
    long long line_number = 1;
    bool code_line = true;
    bool end_record = false;
    bool ended = false;
    char pending = 0;
    std::string fault;
    const auto end_line = [&]() {
        if (code_line) {
            if (line_length > kept || !is_group_code(line)) {
                fault = "line " + std::to_string(line_number) + " holds '" + shown_name(line.substr(0, 40)) +
                        (line_length > 40 ? "..." : "") + "' where a group code (a whole number) belongs";
                return false;
            }
            end_record = trimmed_value(line) == "0";
        } else if (end_record && line_length <= kept && trimmed_value(line) == "EOF") {
            ended = true;
            return false;
        }
        code_line = !code_line;
        ++line_number;
        line.clear();
        line_length = 0;
        return true;
    };
    bool going = true;
    while (going) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n == 0) break;
        for (std::size_t i = 0; i < n && going; ++i) {
            const char c = block[i];
            if (pending != 0) {
                const char expected = pending;
                pending = 0;
                if (c == expected) continue;
            }
            if (c == '\n' || c == '\r') {
                pending = c == '\n' ? '\r' : '\n';
                going = end_line();
            } else {
                if (line.size() <= kept) line += c;
                ++line_length;
            }
        }
    }
    std::fclose(in);
    // The reader can loop at a file's end that comes before its EOF record.
    if (fault.empty() && !ended) fault = "it ends before its EOF record (group 0, EOF)";
    if (!fault.empty()) throw fdmatch_error("error in " + label + ": not DXF OGR can read: " + fault + "\n");
}

}  // namespace

ogr_input::ogr_input(const std::string& path, const std::string& role, std::uint64_t max_input_size)
    : source_(path, role), max_input_size_(max_input_size) {}

ogr_input::~ogr_input() { remove_copy(); }

void ogr_input::remove_copy() {
    if (!copy_directory_.empty()) {
        // The copy and whatever OGR wrote beside it.
        if (DIR* dir = ::opendir(copy_directory_.c_str())) {
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
            for (const std::string& name : names) ::unlink((copy_directory_ + "/" + name).c_str());
        }
        ::rmdir(copy_directory_.c_str());
        copy_directory_.clear();
    }
    disarm_cleanup(cleanup_slot_);
    cleanup_slot_ = -1;
    if (copy_fd_ >= 0) ::close(copy_fd_);
    copy_fd_ = -1;
}

bool ogr_input::holds_polygon_text() {
    if (source_.is_directory()) return false;
    const std::string_view start = source_.start();
    if (start.empty()) throw fdmatch_error("error in " + label() + ": the file is empty\n");
    return looks_like_polygon_text(start);
}

const std::string& ogr_input::ogr_name() {
    if (!ogr_name_.empty()) return ogr_name_;
    const bool dxf = !source_.is_directory() && looks_like_dxf(source_.start());
    if (source_.is_directory() || source_.is_regular()) {
        ogr_name_ = source_.path();
        // Release the descriptor now: OGR opens the file by its own means.
        source_.release();
    } else {
        copy_stream();
        ogr_name_ = copy_path_;
    }
    if (dxf) check_dxf_group_codes(ogr_name_, label());
    return ogr_name_;
}

void ogr_input::copy_stream() {
    const std::string copy_name = copy_name_for(source_.path());
    const std::string_view start = source_.start();
    if (!may_be_vector_data(start, copy_name))
        throw fdmatch_error("error in " + label() +
                            ": not a vector format OGR reads (not recognized as a supported file format)\n");
    const auto copy_error = [&](int error) {
        return fdmatch_error("error copying " + label() + " to a temporary file: " + std::strerror(error) + "\n");
    };
    const std::string tmp = temporary_directory();
    bool linkable = false;
    copy_fd_ = unnamed_file(tmp, linkable);
    if (copy_fd_ < 0) throw copy_error(errno);

    // The block already looked at first, then the rest of the stream.
    const auto too_long = [&]() {
        return fdmatch_error("error in " + label() + ": more than " + std::to_string(max_input_size_) +
                             " bytes, the most a stream is copied for OGR to read (--max-input-size)\n");
    };
    std::uint64_t copied = start.size();
    if (copied > max_input_size_) throw too_long();
    if (!write_all(copy_fd_, start.data(), start.size())) throw copy_error(errno);
    std::vector<char> block(1 << 16);
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(block.data(), 1, block.size(), source_.stream());
        if (n == 0) {
            if (std::ferror(source_.stream()))
                throw fdmatch_error("error reading " + label() + ": " + std::strerror(errno != 0 ? errno : EIO) +
                                    "\n");
            break;
        }
        copied += n;
        if (copied > max_input_size_) throw too_long();
        if (!write_all(copy_fd_, block.data(), n)) throw copy_error(errno);
    }

    // The stream has ended: the copy gets its name, in a directory of its own.
    // The signals that remove it wait until the directory is in the table,
    // so none comes between its making and its arming.
    sigset_t stopping;
    sigset_t previous;
    sigemptyset(&stopping);
    for (const int signal_number : cleanup_signals) sigaddset(&stopping, signal_number);
    pthread_sigmask(SIG_BLOCK, &stopping, &previous);
    std::string directory = tmp + "/fdmatch-input-XXXXXX";
    const bool made = ::mkdtemp(directory.data()) != nullptr;
    const int made_error = errno;
    const std::string path = directory + "/" + copy_name;
    if (made) {
        copy_directory_ = directory;
        cleanup_slot_ = arm_cleanup(directory, path, directory + "/" + gfs_name_for(copy_name));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!made) throw copy_error(made_error);
    bool named = false;
    if (linkable) {
        const std::string self = "/proc/self/fd/" + std::to_string(copy_fd_);
        named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (!named) {
        // No way to name the unnamed file: its bytes are written again.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) throw copy_error(errno);
        bool written = true;
        for (off_t at = 0; written;) {
            const ssize_t n = ::pread(copy_fd_, block.data(), block.size(), at);
            if (n <= 0) {
                written = n == 0;
                break;
            }
            written = write_all(out, block.data(), static_cast<std::size_t>(n));
            at += n;
        }
        const int error = errno;
        if (::close(out) != 0 || !written) throw copy_error(written ? errno : error);
    }
    copy_path_ = path;
}

}  // namespace fdmatch
