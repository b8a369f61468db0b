// One input of a command, opened once: a path, or "-" for standard input,
// so a pipe, a FIFO or a process substitution works as well as a file.
#pragma once

#include <cstdio>
#include <string>

namespace fdmatch {

class input_source {
public:
    // `role` names the input in messages ("map file", "candidate file").
    // Throws fdmatch_error("error opening ROLE NAME: REASON\n") with the
    // system's reason when it can't be opened.
    input_source(const std::string& path, const std::string& role);
    ~input_source();
    input_source(const input_source&) = delete;
    input_source& operator=(const input_source&) = delete;

    std::FILE* stream() const { return stream_; }
    // "map file a.txt", "candidate file standard input": the start of every
    // message about this input.
    const std::string& label() const { return label_; }

private:
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
    std::string label_;
};

// A file name as a message line may show it: every control byte (a line
// feed, a CR, an escape) becomes '?', so a message stays one line.
std::string shown_name(const std::string& path);

}  // namespace fdmatch
