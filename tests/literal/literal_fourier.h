// The Fourier series evaluated directly, one cosine and one sine per term, as
// the series is defined. The tabulated series must match it bit for bit.
// Independent of src/contour: no angle tables and no code of the tabulated
// series, only the point type.
#pragma once

#include <string>

#include "polygon/polygon_store.h"

namespace fdmatch_literal {

// Computes what fourier computes and appends to `listing` what fourier
// writes to "out1.dat".
void literal_fourier(double* a, double* b, const fdmatch::pt_type* y, double* a0, int ix,
                     int num_pts, std::string& listing);

}  // namespace fdmatch_literal
