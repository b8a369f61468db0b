// Runs the built fdmatch in a scratch working directory with a time limit,
// so that a hang fails a test instead of blocking the suite.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/child_run.h"

namespace scratch_run {

namespace fs = std::filesystem;

inline const fs::path fixtures = fs::path(FDMATCH_FIXTURES) / "bad_input";

inline const char* const listing_file_names[] = {"b.dat",   "a.dat",    "c.dat", "d.dat",
                                                 "out.dat", "out1.dat", "x.dat", "y.dat"};

// A hang must fail the test, not block the suite; a sanitized build of a full
// run takes a few seconds.
inline constexpr unsigned RUN_TIME_LIMIT_SECONDS = 60;

using child_run::read_file;

struct run_result {
    bool timed_out = false;
    int exit_status = -1;  // -1 when ended by a signal
    std::string console;
    std::string errors;  // standard error, which must stay empty
};

// A fresh working directory for one run, removed afterwards.
class scratch_directory {
public:
    scratch_directory() {
        std::string pattern = (fs::temp_directory_path() / "fdmatch_bad_input_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~scratch_directory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    void copy_in(const std::string& fixture) const {
        fs::copy_file(fixtures / fixture, path_ / fixture);
    }

private:
    fs::path path_;
};

// Runs fdmatch in `dir` with `typed` on standard input, killed by SIGALRM if
// it has not ended within the time limit.
inline run_result run_fdmatch_in(const scratch_directory& dir, const std::string& typed) {
    const child_run::outcome ran =
        child_run::run(dir.path(), dir.path(), FDMATCH_EXECUTABLE, {}, typed, RUN_TIME_LIMIT_SECONDS);
    run_result result;
    result.timed_out = ran.timed_out;
    result.exit_status = ran.exit_status;
    result.console = ran.out;
    result.errors = ran.err;
    return result;
}

inline const std::string map_prompt = "please enter the name of the mapfile\n";
inline const std::string can_prompt = "please enter the name of the canfile\n";

// The lines of a console log that report a pass's best pair.
inline std::vector<std::string> report_lines(const std::string& console) {
    std::vector<std::string> lines;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("min mean squared error is ", 0) == 0) lines.push_back(line);
    return lines;
}

}  // namespace scratch_run
