// Least-squares solve of the three similarity parameters.
#pragma once

#include "matrix/matrix.h"

// The solve's work matrices: A^T A, the room for A^T (10001 columns, so at
// most 2500 harmonics), A^T b and the pseudo-inverse of A^T A.
extern row_matrix ata, atrans, atobs, atainverse;

// Allocates the solve's work matrices ata, atrans, atobs and atainverse, in
// this order (the run does it once, at its start).
void allocate_lsq_matrices();

// at_b := A^T b and at_a := A^T A over the first num_n rows of the design
// matrix `a` and the observation column `b`, in one sweep over the rows with
// the sums that transposing and multiplying would make (NaN signs apart).
void normal_products(double* const* a, double* const* b, int num_n, double* const* at_b,
                     double* const* at_a);

// unknowns := (A^T A)^+ A^T b over 4 * cnt rows of the design matrix `a` and
// the observation column `b`, printing the intermediate results; components
// below 1e-6 in magnitude become 0. `a` and `b` are only read.
void lsq(double* const* a, double* const* b, double* const* unknowns, int cnt);
