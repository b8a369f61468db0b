// GDAL set up for one call of the formats layer: the drivers registered once
// per process, and GDAL's error messages gathered for this thread instead of
// printed, so the caller can name the file and give OGR's reason in one line.
#pragma once

#include <string>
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

}  // namespace fdmatch
