// Runs an executable as a child process in a given working directory, with
// a file on standard input, its standard output and error collected, and a
// time limit after which SIGALRM ends it, so a hang fails a test instead of
// blocking the suite.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace child_run {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct outcome {
    int exit_status = -1;  // -1 when ended by a signal
    bool timed_out = false;
    std::string out;
    std::string err;  // must stay empty: nothing goes to standard error
};

// Runs `program` with `args` in `work`, `typed` on standard input. The three
// stream files are kept in `streams`, apart from the working directory.
inline outcome run(const fs::path& work, const fs::path& streams, const std::string& program,
                   const std::vector<std::string>& args, const std::string& typed,
                   unsigned time_limit_seconds) {
    const fs::path input = streams / ".typed";
    const fs::path output = streams / ".stdout";
    const fs::path errors = streams / ".stderr";
    std::ofstream(input, std::ios::binary) << typed;
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0) _exit(127);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(time_limit_seconds);  // survives the exec
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    outcome result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.timed_out = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    result.out = read_file(output);
    result.err = read_file(errors);
    fs::remove(input);
    fs::remove(output);
    fs::remove(errors);
    return result;
}

}  // namespace child_run
