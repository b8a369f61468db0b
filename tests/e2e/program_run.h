// Runs the real fdmatch executable in a scratch directory of its own, with
// the given standard input, and collects what it printed and left behind.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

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
        write_file(root_ / "stdin", input);
        const std::string command = "cd '" + work().string() + "' && '" FDMATCH_EXECUTABLE "' < '" +
                                    (root_ / "stdin").string() + "' > '" + (root_ / "stdout").string() +
                                    "' 2> '" + (root_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        program_result result;
        result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(root_ / "stdout");
        result.err = read_file(root_ / "stderr");
        return result;
    }

private:
    fs::path root_;
};

}  // namespace e2e
