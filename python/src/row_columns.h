// The columns of the rows handed to Python, named and ordered as the match
// command's CSV writes them, then fourier_score (which the CSV leaves out)
// last: the one list a field of match_row is added to, and where a column
// the CSV gains goes, before fourier_score.
#pragma once

#include <vector>

#include <pybind11/pybind11.h>

#include "fdmatch/match.h"

namespace fdmatch_python {

// Each column's name, kind and the column it is absent with, in order, as
// (name, kind, absent_with) tuples: kind "candidate" and "map" are indexes
// (-1 for none) that the package turns into ids, "real" float64, "flag"
// bool; absent_with names the index column (or None) whose -1 leaves the
// field empty, as the CSV leaves an unmatched candidate's fields and the
// runner-up's when there is none.
pybind11::list row_column_kinds();

// The rows as a dict of numpy arrays, one per column in that order.
pybind11::dict row_columns(const std::vector<fdmatch::match_row>& rows);

}  // namespace fdmatch_python
