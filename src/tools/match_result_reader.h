// The CSV table `fdmatch-tools match` writes, read back for drawing: each
// row's ids and the transform that carried its candidate onto its map shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fdmatch/match.h"

namespace fdmatch {

struct result_row {
    std::string candidate;
    std::string map;  // empty: the candidate was left unmatched
    double score = 0;
    similarity_transform transform;
    bool mirrored = false;
    int line = 0;  // where the row starts in the file, for messages
};

// Reads `path` ("-": standard input): a header naming at least candidate,
// map, score, scale, rotation, shift_x, shift_y and mirrored, in any order
// and among any others, then one row per candidate. Fields are quoted as
// RFC 4180 has them. Throws fdmatch_error (exit status 1), one line naming
// the file, for a file that can't be read, a missing column, a row of
// another field count, or a matched row whose numbers or flag are not ones,
// and, before reading on, for a NUL byte or more than `max_size` bytes.
std::vector<result_row> read_match_result(const std::string& path,
                                          std::uint64_t max_size = std::uint64_t{1} << 32);

}  // namespace fdmatch
