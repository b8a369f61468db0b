// The picture of a match: every matched pair in a cell of the grid, the map
// shape and the candidate carried onto it by its row's transform, however
// many pairs there are. Drawn by `match --svg` from the rows it just made,
// and by `svg --from-match` from a match's CSV table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "fdmatch/match.h"
#include "formats/shape_reader.h"
#include "tools/match_result_reader.h"

namespace fdmatch {

// The two files a match read, and how it read them; the candidates are
// brought into the map's system, as the match brought them.
struct match_files {
    std::string map_path;
    read_options map_reading;
    std::string candidate_path;
    read_options candidate_reading;
};

// A matched row, by the shapes' indexes in file order.
struct drawn_row {
    std::size_t candidate = 0;
    std::size_t map = 0;
    similarity_transform transform;
    bool mirrored = false;
    double score = 0;
};

// The shapes of both files a picture draws: every id, and the rings of the
// shapes some row draws.
struct file_shapes {
    std::vector<std::string> ids;            // every shape's, in file order
    std::vector<std::vector<point2>> rings;  // empty where no row draws it
    read_summary summary;
};

struct match_drawing {
    file_shapes maps;
    file_shapes candidates;
    std::vector<drawn_row> rows;
};

// Reads both files (each once; either may be standard input) for `rows`.
// Throws fdmatch_error as read_shapes does, or when a row's index is past
// its file's shapes (the file changed since the match).
match_drawing read_match_drawing(const match_files& files, std::vector<drawn_row> rows);

// The same for a match's CSV table read from `table_path`: its matched
// rows, by index: row k is the candidate file's shape k, which must carry
// the id the row gives; a map id must name one map shape. Throws
// fdmatch_error (exit status 1), one line, when the table does not come
// from these files as read (with these options), or a map id names several.
match_drawing read_match_drawing(const match_files& files, const std::string& table_path,
                                 const std::vector<result_row>& table);

// Every row in a cell of the grid, in the rows' order.
void write_match_picture(std::FILE* out, const match_files& files, const match_drawing& drawing);

}  // namespace fdmatch
