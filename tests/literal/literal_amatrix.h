// The design matrix written the plain way, one harmonic at a time and each
// entry its four terms left to right; the library's paired build must give
// its bits.
// Independent of src/estimate: shares no code with the model or its paired
// vector lanes, only the parameter type.
#pragma once

#include "estimate/similarity_model.h"

namespace fdmatch_literal {

// Fills the 4 cnt x 3 design matrix `t` at the parameters `p`.
void literal_amatrix(double* const* t, const double* a, const double* b, const double* c,
                     const double* d, int cnt, const fdmatch::similarity_parameters& p);

}  // namespace fdmatch_literal
