// Pseudo-inverse of a 3 x 3 matrix through its singular value decomposition.
#pragma once

#include "matrix/matrix.h"

namespace fdmatch {

// Where the decomposition's working values are shown.
class svd_trace {
public:
    // A singular value took its thirtieth QR step without converging.
    virtual void svd_no_convergence() = 0;
    // U W V^T, the input rebuilt from its decomposition.
    virtual void svd_reconstruction(double* const* uwvt, int n) = 0;
    // V W+ U^T, the pseudo-inverse.
    virtual void svd_pseudo_inverse(double* const* inverse, int n) = 0;

protected:
    ~svd_trace() = default;
};

// The decomposition's 3 x 3 work matrices, allocated once and reused by
// every solve. One per thread.
struct svd_workspace {
    svd_workspace();
    row_matrix w, v, rv1, ut, vt, winv, wvt, uwvt, atai;
};

// Replaces the 3 x 3 matrix `a` by its pseudo-inverse (singular values below
// 1e-6 count as zero); with a trace, U W V^T and the pseudo-inverse are
// handed to it. m = n = 3 is the only supported shape.
void svdcmp(double* const* a, int m, int n, svd_workspace& ws, svd_trace* trace);

}  // namespace fdmatch
