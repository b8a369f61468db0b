// Where a sub-command writes its result: the file named by -o, or standard
// output (no -o, or "-o -").
#pragma once

#include <cstdio>
#include <string>

namespace fdmatch {

class output_file {
public:
    // An empty path or "-" means standard output. Throws fdmatch_error
    // ("error creating output file PATH: REASON\n") when the file can't be
    // created. Open it once every input is read, so an output named like
    // an input never empties it first.
    explicit output_file(const std::string& path);
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    std::FILE* stream() const { return stream_; }
    // Flushes and closes; throws fdmatch_error("error writing output file
    // PATH: REASON\n", or "error writing standard output: REASON\n") when
    // any write failed, so a full disk is not a silent success.
    void finish();

private:
    std::string label_;
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
};

}  // namespace fdmatch
