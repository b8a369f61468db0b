// The harmonic similarity model: observation, prediction and design matrix.
//
// Harmonic index k owns rows 4k .. 4k + 3 (coefficients a, b, c, d) of each
// matrix; the design matrix's columns are scale, rotation and phase shift.
#pragma once

#include "estimate/fit_trace.h"
#include "estimate/similarity_parameters.h"

namespace fdmatch {

// Column 0 of rows 4k .. 4k + 3 := aa[k], bb[k], cc[k], dd[k].
void bmatmap(double* const* bmaptrix, const double* aa, const double* bb, const double* cc,
             const double* dd, int cnt);

// Column 0 := the map harmonics predicted from the candidate's at the
// parameters `p`.
void bmatcan(double* const* bcantrix, const double* a, const double* b, const double* c,
             const double* d, int cnt, const similarity_parameters& p);

// Shows the parameters and cos(teta0) to `trace` (when given), then columns
// 0 .. 2 := the partial derivatives of the prediction by scale, rotation and
// phase shift at `p`.
void amatrix(double* const* trix, const double* a, const double* b, const double* c,
             const double* d, int cnt, const similarity_parameters& p, fit_trace* trace);

}  // namespace fdmatch
