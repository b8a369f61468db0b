// The polygon file as fdmatch-tools reads it: the format and capacities
// fdmatch reads, but strictly, because a scripted run must not take some
// other file (a header-less x,y CSV, a list of numbers) for a polygon file.
#pragma once

#include <string>

#include "polygon/polygon_store.h"

namespace fdmatch {

// Reads the polygon file `path` ("-": standard input) once, whole, into a
// new list. Beside fdmatch's refusals it refuses a count line that is not
// an integer alone on its line (2.5, 0,0, 4 points) and any text but blank
// lines after the last declared polygon. Point lines are read as fdmatch
// reads them, so both see the very same numbers. Every message names `role`
// and the file ("error in map file a.txt line 7: ..."); throws fdmatch_error.
polylist_ptr read_polygon_file(const std::string& path, const std::string& role);

}  // namespace fdmatch
