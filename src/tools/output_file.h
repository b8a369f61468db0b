// Where a sub-command writes its result: the file named by -o, or standard
// output (no -o, or "-o -").
#pragma once

#include <cstdio>
#include <string>

namespace fdmatch {

class output_file {
public:
    // An empty path or "-" means standard output. A regular file (new or
    // existing, which it replaces) is written beside itself under a hidden
    // name and renamed into place by finish(), so a failed write leaves
    // the old file as it was and no part of the new one; anything else
    // that exists (a FIFO, a device), and a file in a directory that takes
    // no new file, is written in place. Throws
    // fdmatch_error ("error creating output file PATH: REASON\n") when the
    // file can't be created or is a directory. Open it once every input is
    // read, so an output named like an input never empties it first.
    explicit output_file(const std::string& path);
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    std::FILE* stream() const { return stream_; }
    // Flushes, closes and puts the file in place; throws
    // fdmatch_error("error writing output file PATH: REASON\n", or "error
    // writing standard output: REASON\n") when any write failed, so a full
    // disk is not a silent success.
    void finish();

private:
    std::string label_;
    std::string target_;     // the file renamed onto; empty: written in place
    std::string temporary_;  // removed unless finish() put it in place
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
};

}  // namespace fdmatch
