// Reads an outline set as the set builder writes it: a polygon file of any
// size, and beside it an optional names file giving each outline its id.
#pragma once

#include <string>
#include <vector>

#include "common/outline.h"

namespace fdmatch {

// Reads `path` (a polygon count; per polygon a point count and one "x y" line
// per point), keeping at most `limit` outlines (0: all). Ids come from the
// file of the same stem ending in ".names", one a line, when there is one,
// and are the outlines' indexes otherwise. A closing point that repeats the
// first is dropped. Throws fdmatch_error naming the file and line.
std::vector<outline> read_outline_set(const std::string& path, std::size_t limit = 0);

// A set named on a command line as PATH[:LIMIT]: the first LIMIT outlines
// of PATH when the text after the last colon is a count, else all of the
// whole text's file.
struct outline_set_argument {
    std::string path;
    std::size_t limit = 0;
};
outline_set_argument parse_outline_set_argument(const std::string& argument);

}  // namespace fdmatch
