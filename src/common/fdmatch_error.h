// The one error type of the system: it carries the exact line to print.
#pragma once

#include <stdexcept>
#include <string>

namespace fdmatch {

class fdmatch_error : public std::runtime_error {
public:
    // `message` is printed as it stands, so it carries its own line end.
    // Exit status 1 is bad input (a file refused or unreadable), 2 bad usage.
    explicit fdmatch_error(const std::string& message, int exit_status = 1)
        : std::runtime_error(message), status_(exit_status) {}
    int exit_status() const { return status_; }

private:
    int status_;
};

}  // namespace fdmatch
