// GDAL set up for one call of the formats layer: the drivers registered once
// per process, and GDAL's error messages gathered for this thread instead of
// printed, so the caller can name the file and give OGR's reason in one line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fdmatch {

class gdal_session {
public:
    gdal_session();
    ~gdal_session();
    gdal_session(const gdal_session&) = delete;
    gdal_session& operator=(const gdal_session&) = delete;

    // The first failure GDAL reported since the session began or was last
    // cleared, or `fallback` when it reported none.
    std::string first_failure(const std::string& fallback) const;
    bool failed() const { return !failures_.empty(); }
    void clear() { failures_.clear(); }

    // Called by the handler; warnings and debug messages are dropped.
    void record(std::string message) { failures_.push_back(std::move(message)); }

private:
    std::vector<std::string> failures_;
};

// Where a program's messages go, one line each.
using message_printer = void (*)(std::string_view message) noexcept;

// Hands what GDAL reports outside every session (a driver's warning, a
// debug line when CPL_DEBUG is set) to `print`, worded as GDAL words it,
// instead of letting GDAL write it to standard error as it comes; for a
// program to call once, before it reads or writes a file.
void route_gdal_messages(message_printer print);

}  // namespace fdmatch
