// Least-squares solve of the three similarity parameters.
#pragma once

#include "estimate/fit_trace.h"
#include "matrix/matrix.h"
#include "matrix/svd.h"

namespace fdmatch {

// The solve's work matrices: A^T A, the room for A^T (10001 columns, so at
// most 2500 harmonics), A^T b, the pseudo-inverse of A^T A, and the SVD's
// own. One per thread.
struct lsq_workspace {
    lsq_workspace();
    row_matrix ata, atrans, atobs, atainverse;
    svd_workspace svd;
};

// unknowns := (A^T A)^+ A^T b over 4 * cnt rows of the design matrix `a` and
// the observation column `b`, handing the intermediate results to `trace`
// when given; components below 1e-6 in magnitude become 0. `a` and `b` are
// only read.
void lsq(double* const* a, double* const* b, double* const* unknowns, int cnt, lsq_workspace& ws,
         fit_trace* trace);

// The rest of lsq once ws.atobs and ws.ata hold A^T b and A^T A (of 4 * cnt
// rows): the trace of the normal equations, the pseudo-inverse
// and the solution.
void solve_normal_equations(int cnt, double* const* unknowns, lsq_workspace& ws,
                            fit_trace* trace);

}  // namespace fdmatch
