// The errors of fdmatch: one type for every refusal, and the one a match
// stopped by its caller ends with.
#pragma once

#include <stdexcept>
#include <string>

namespace fdmatch {

// Bad input or a refused operation. what() is the exact line to print, its
// own line end included; exit_status() is the status a program built on
// the library ends with (1 for bad input).
class fdmatch_error : public std::runtime_error {
public:
    explicit fdmatch_error(const std::string& message, int exit_status = 1)
        : std::runtime_error(message), status_(exit_status) {}
    int exit_status() const { return status_; }

private:
    int status_;
};

// Thrown by a match whose progress callback asked it to stop. Nothing the
// match would have returned is returned: no rows, no shortlists.
class cancelled : public fdmatch_error {
public:
    cancelled() : fdmatch_error("the match was cancelled\n") {}
};

}  // namespace fdmatch
