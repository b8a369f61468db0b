// A fresh directory for one test, removed with everything in it at the end,
// and the one way the tests run a built program: as a child process in that
// directory, with text on standard input, its standard output and error
// collected, and one time limit after which SIGALRM ends it, so a hang fails
// a test instead of blocking the suite.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

// A sanitized build of a full run at capacity takes a few seconds; a run
// that is still going after this has hung.
inline constexpr unsigned run_time_limit_seconds = 120;

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& text);

// tests/fixtures/<relative>.
fs::path fixture(const std::string& relative);

struct run_result {
    int exit_status = -1;  // -1 when ended by a signal
    bool timed_out = false;
    std::string out;
    std::string err;
};

class scratch_directory {
public:
    scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    ~scratch_directory();

    // The working directory of the programs run here; their standard
    // streams are kept beside it, so it holds only what they write.
    const fs::path& path() const { return work_; }

    // The path of the file `name` here, as text.
    std::string file(const std::string& name) const { return (work_ / name).string(); }
    // Copies `from` in, under `as` or else its own file name.
    void copy_in(const fs::path& from, const std::string& as = "") const;
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;

    // Runs `program` with `args` here, `typed` on standard input.
    run_result run(const std::string& program, const std::vector<std::string>& args = {},
                   const std::string& typed = "") const;

private:
    fs::path root_;
    fs::path work_;
};

}  // namespace test_support
