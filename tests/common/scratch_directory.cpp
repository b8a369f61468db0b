/*
 * Gives a test its own temporary directory and runs programs in it as child processes. The
 * constructor makes a unique root with the working directory inside, and the destructor removes
 * both. A run writes its input to a file in the root, forks, and ties the child's standard streams
 * to files there. The parent waits for the child to end before it reads the output, and since no
 * pipe is involved, a large output cannot block the child.
 */
#include "scratch_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace test_support {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a child opens it.
    std::ofstream(path, std::ios::binary) << text;
}

fs::path fixture(const std::string& relative) { return fs::path(FDMATCH_FIXTURES) / relative; }

scratch_directory::scratch_directory() {
    std::string pattern = (fs::temp_directory_path() / "fdmatch_test_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
}

scratch_directory::~scratch_directory() {
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the process.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void scratch_directory::copy_in(const fs::path& from, const std::string& as) const {
    const fs::path to = work_ / (as.empty() ? from.filename() : fs::path(as));
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void scratch_directory::write(const std::string& name, const std::string& text) const {
    write_file(work_ / name, text);
}

std::string scratch_directory::read(const std::string& name) const { return read_file(work_ / name); }

run_result scratch_directory::run(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& typed) const {
    const fs::path input = root_ / "stdin";
    const fs::path output = root_ / "stdout";
    const fs::path errors = root_ / "stderr";
    write_file(input, typed);
    // The pointers borrow from program and args, which outlive the call; execv needs the null at
    // the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // From here on a relative program path is resolved against work_. _exit skips the exit
        // handlers and stream buffers copied from the parent.
        if (chdir(work_.c_str()) != 0) _exit(127);
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        alarm(run_time_limit_seconds);  // survives the exec
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    run_result result;
    int status = 0;
    // If there is no child to wait for, the result keeps its defaults, with exit status -1.
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.timed_out = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    result.out = read_file(output);
    result.err = read_file(errors);
    std::error_code ignored;
    for (const fs::path& stream : {input, output, errors}) fs::remove(stream, ignored);
    return result;
}

}  // namespace test_support
