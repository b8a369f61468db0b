// Runs the built executables in a scratch working directory, with their
// standard output and standard error captured and a time limit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/child_run.h"

namespace tool_run {

namespace fs = std::filesystem;

// Gives a test its own temporary directory and runs a program in it, returning the exit status and
// both output streams. A test creates a scratch_directory, fills it with copy_in or write, then
// calls tools or fdmatch, which both go through run_in. The directory goes when its object does,
// so files must be read before then.
inline const fs::path fixtures = fs::path(FDMATCH_FIXTURES) / "tools";

using child_run::read_file;

class scratch_directory {
public:
    scratch_directory() {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string,
        // and path_ is set only afterwards.
        std::string pattern = (fs::temp_directory_path() / "fdmatch_tools_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~scratch_directory() {
        // The error_code overload reports failure without throwing, since an exception leaving a
        // destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same directory a second time, perhaps while the other object still
    // uses it.
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const fs::path& path() const { return path_; }
    // Copies tests/fixtures/tools/<relative> in under its file name.
    void copy_in(const std::string& relative) const {
        // copy_file throws if the target exists, so two fixtures with the same file name can't
        // share a directory.
        fs::copy_file(fixtures / relative, path_ / fs::path(relative).filename());
    }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a program is run.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return read_file(path_ / name); }

private:
    fs::path path_;
};

struct run_result {
    int exit_status = -1;  // -1 when ended by a signal
    std::string out;
    std::string errors;  // must stay empty
};

// Runs `program` with `args` in `dir`, `typed` on standard input.
inline run_result run_in(const scratch_directory& dir, const std::string& program,
                         const std::vector<std::string>& args, const std::string& typed = "") {
    const child_run::outcome ran = child_run::run(dir.path(), dir.path(), program, args, typed, 120);
    run_result result;
    result.exit_status = ran.exit_status;
    result.out = ran.out;
    result.errors = ran.err;
    return result;
}

inline run_result tools(const scratch_directory& dir, const std::vector<std::string>& args) {
    return run_in(dir, FDMATCH_TOOLS_EXECUTABLE, args);
}

inline run_result fdmatch(const scratch_directory& dir, const std::string& map_file,
                          const std::string& candidate_file) {
    return run_in(dir, FDMATCH_EXECUTABLE, {}, map_file + "\n" + candidate_file + "\n");
}

inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    // Inner empty parts are kept but a final one is dropped: "a,,b," gives "a", "" and "b", and
    // empty text gives no parts.
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace tool_run
