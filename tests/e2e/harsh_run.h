// Runs the built fdmatch where the shared runner can't put it, so that
// writing fails: its standard output on a full device or on a pipe whose
// reader is gone, under a file size limit, with SIGPIPE ignored; and feeds
// FIFOs that can be read only once.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

namespace harsh_run {

namespace fs = std::filesystem;

enum class console_to {
    captured,        // a pipe read to its end
    full_device,     // /dev/full
    closed_pipe,     // a pipe whose reader has gone before the run starts
    first_line_read  // a pipe whose reader goes after one line, like `| head -1`
};

struct conditions {
    std::vector<std::string> args;
    std::string typed;
    console_to console = console_to::captured;
    rlim_t file_size_limit = RLIM_INFINITY;  // bytes; SIGXFSZ is then ignored
    bool sigpipe_ignored = false;
    unsigned time_limit_seconds = test_support::run_time_limit_seconds;
};

struct ending {
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the signal that ended it, 0 if none
    std::string out;       // what a captured console, or the first line read, held
    std::string err;
};

// Runs fdmatch in `work`; its typed input and standard error are kept as
// files in `streams`, apart from the working directory.
inline ending run(const fs::path& work, const fs::path& streams, const conditions& c) {
    const fs::path input = streams / ".typed";
    const fs::path errors = streams / ".stderr";
    test_support::write_file(input, c.typed);
    int out_pipe[2] = {-1, -1};
    if (c.console != console_to::full_device && pipe2(out_pipe, O_CLOEXEC) != 0) return {};
    if (c.console == console_to::closed_pipe) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(FDMATCH_EXECUTABLE));
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0) _exit(127);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = c.console == console_to::full_device ? open("/dev/full", O_WRONLY)
                                                              : out_pipe[1];
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (c.sigpipe_ignored) signal(SIGPIPE, SIG_IGN);  // an ignored signal stays so over exec
        if (c.file_size_limit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.file_size_limit, c.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        alarm(c.time_limit_seconds);
        execv(FDMATCH_EXECUTABLE, argv.data());
        _exit(127);
    }
    ending result;
    if (out_pipe[1] >= 0) close(out_pipe[1]);
    if (out_pipe[0] >= 0) {
        char block[4096];
        ssize_t n;
        while ((n = read(out_pipe[0], block, sizeof block)) > 0 || (n < 0 && errno == EINTR)) {
            if (n < 0) continue;
            result.out.append(block, static_cast<std::size_t>(n));
            if (c.console == console_to::first_line_read && result.out.find('\n') != std::string::npos)
                break;
        }
        close(out_pipe[0]);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.err = test_support::read_file(errors);
    fs::remove(input);
    fs::remove(errors);
    return result;
}

// Feeds `content` into the FIFO `path` from a process of its own once a
// reader has opened it; it gives up after `patience_seconds`, so a program
// that never opens the FIFO fails its test instead of hanging it.
class fifo_feeder {
public:
    fifo_feeder(const fs::path& path, const std::string& content,
                unsigned patience_seconds = test_support::run_time_limit_seconds)
        : pid_(fork()) {
        if (pid_ == 0) {
            alarm(patience_seconds);
            const int fd = open(path.c_str(), O_WRONLY);  // waits for the reader
            if (fd < 0) _exit(1);
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t n = write(fd, content.data() + done, content.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) _exit(1);
                done += static_cast<std::size_t>(n);
            }
            _exit(close(fd) == 0 ? 0 : 1);
        }
    }
    fifo_feeder(const fifo_feeder&) = delete;
    fifo_feeder& operator=(const fifo_feeder&) = delete;
    ~fifo_feeder() { fed(); }

    // Waits for the feeder; true when it wrote everything.
    bool fed() {
        if (pid_ <= 0) return done_;
        int status = 0;
        done_ = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return done_;
    }

private:
    pid_t pid_;
    bool done_ = false;
};

}  // namespace harsh_run
