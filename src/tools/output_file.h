// Where a sub-command writes its result: the file named by -o, or standard
// output.
#pragma once

#include <cstdio>
#include <string>

namespace fdmatch {

class output_file {
public:
    // An empty path means standard output. Throws fdmatch_error("error
    // creating output file PATH\n") when the file can't be created.
    explicit output_file(const std::string& path);
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    std::FILE* stream() const { return stream_; }
    // Flushes and closes; throws fdmatch_error("error writing output file
    // PATH\n") when any write failed, so a full disk is not a silent success.
    void finish();

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
};

}  // namespace fdmatch
