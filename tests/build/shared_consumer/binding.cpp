// One C entry point over libfdmatch, as a binding exposes it: the best map
// outline of a candidate given as x, y pairs, against a square and a
// triangle.
#include <fdmatch/fdmatch.h>

#include <cstddef>
#include <vector>

extern "C" __attribute__((visibility("default"))) long best_map(const double* xy,
                                                                  std::size_t points) {
    const std::vector<fdmatch::outline> maps = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"triangle", {{0, 0}, {8, 0}, {2, 5}}},
    };
    fdmatch::match_options options;
    options.threads = 1;
    try {
        const fdmatch::catalogue catalogue = fdmatch::catalogue::build(maps);
        const std::vector<fdmatch::match_row> rows =
            fdmatch::match_catalogue(catalogue, {{"candidate", xy, points}}, options);
        return rows.at(0).map == fdmatch::NO_MATCH ? -1 : static_cast<long>(rows.at(0).map);
    } catch (const fdmatch::fdmatch_error&) {
        return -2;
    }
}
