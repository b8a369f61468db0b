// Runs the real fdmatch executable in a scratch directory of its own, with
// the given standard input, and collects what it printed and left behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/child_run.h"
#include "common/text_lines.h"

namespace e2e {

namespace fs = std::filesystem;

using child_run::read_file;

inline void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

using ::lines_of;

inline fs::path fixture(const std::string& name) { return fs::path(FDMATCH_FIXTURES) / name; }

struct program_result {
    int exit_status = -1;
    std::string out;
    std::string err;
};

// The listing files of a run, in the order the program creates them.
inline const std::vector<std::string>& listing_file_names() {
    static const std::vector<std::string> names = {"b.dat",    "a.dat", "c.dat", "d.dat",
                                                   "out.dat", "out1.dat", "x.dat", "y.dat"};
    return names;
}

// A fresh directory, removed with everything in it at the end of the test.
class scratch_dir {
public:
    scratch_dir() {
        std::string pattern = (fs::temp_directory_path() / "fdmatch_e2e_XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directory(work());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    ~scratch_dir() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The program's working directory; its standard streams are kept apart.
    fs::path work() const { return root_ / "work"; }

    void copy_in(const fs::path& from, const std::string& as) {
        fs::copy_file(from, work() / as, fs::copy_options::overwrite_existing);
    }

    std::string file(const std::string& name) const { return read_file(work() / name); }

    program_result run(const std::string& input) const {
        const child_run::outcome ran =
            child_run::run(work(), root_, FDMATCH_EXECUTABLE, {}, input, 120);
        program_result result;
        result.exit_status = ran.exit_status;
        result.out = ran.out;
        result.err = ran.err;
        return result;
    }

private:
    fs::path root_;
};

}  // namespace e2e
