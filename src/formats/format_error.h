// The one error type of the file formats: it carries the exact line to print.
#pragma once

#include <stdexcept>
#include <string>

namespace fdmatch {

class format_error : public std::runtime_error {
public:
    // `line` is printed as it stands, so it carries its own line end. Exit
    // status 1 is bad input (a file refused or unreadable), 2 bad usage.
    explicit format_error(const std::string& line, int exit_status = 1)
        : std::runtime_error(line), status_(exit_status) {}
    int exit_status() const { return status_; }

private:
    int status_;
};

}  // namespace fdmatch
