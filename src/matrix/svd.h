// Pseudo-inverse of a 3 x 3 matrix through its singular value decomposition.
#pragma once

// Replaces the 3 x 3 matrix `a` by its pseudo-inverse (singular values below
// 1e-6 count as zero), printing U W V^T and the pseudo-inverse on the
// console. `b` and `unknowns` are neither read nor written. m = n = 3 is the
// only supported shape: the work matrices are 3 x 3, allocated at the first
// call and reused by every later one. Not reentrant.
void svdcmp(double* const* a, int m, int n, double* const* b, double* const* unknowns);
