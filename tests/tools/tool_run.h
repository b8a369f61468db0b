// Runs the built executables in a scratch working directory, with their
// standard output and standard error captured and a time limit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_run {

namespace fs = std::filesystem;

inline const fs::path fixtures = fs::path(FDMATCH_FIXTURES) / "tools";

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class scratch_directory {
public:
    scratch_directory() {
        std::string pattern = (fs::temp_directory_path() / "fdmatch_tools_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~scratch_directory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    const fs::path& path() const { return path_; }
    // Copies tests/fixtures/tools/<relative> in under its file name.
    void copy_in(const std::string& relative) const {
        fs::copy_file(fixtures / relative, path_ / fs::path(relative).filename());
    }
    void write(const std::string& name, const std::string& text) const {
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
    const fs::path input = dir.path() / ".typed";
    const fs::path output = dir.path() / ".stdout";
    const fs::path errors = dir.path() / ".stderr";
    std::ofstream(input, std::ios::binary) << typed;
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(120);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    run_result result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.out = read_file(output);
    result.errors = read_file(errors);
    fs::remove(input);
    fs::remove(output);
    fs::remove(errors);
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
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace tool_run
