// Shortlists handed to Python and back as columns of numpy arrays, one row
// per entry, so that a candidate searched in one process can be assigned
// in another and its row made in a third, every number kept bit for bit.
#pragma once

#include <cstddef>
#include <vector>

#include <pybind11/pybind11.h>

#include "fdmatch/catalogue.h"

namespace fdmatch_python {

// Columns: candidate (its index in the batch searched, plus `first`), map,
// level, score, fourier_score, ratio_real, ratio_imag, shift_real,
// shift_imag, reversed, mirrored; the entries of each candidate together,
// in its shortlist's order.
pybind11::dict shortlist_columns(const std::vector<fdmatch::shortlist>& lists, std::size_t first);

// The shortlists of `candidate_count` candidates numbered from `first`, back
// from such columns. Throws pybind11::value_error when the columns differ in
// length or a candidate is out of order or out of range.
std::vector<fdmatch::shortlist> shortlists_of(const pybind11::dict& columns, std::size_t first,
                                              std::size_t candidate_count);

}  // namespace fdmatch_python
