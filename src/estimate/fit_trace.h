// Where the classic fit shows its working values.
#pragma once

#include "estimate/similarity_parameters.h"
#include "matrix/svd.h"

namespace fdmatch {

class fit_trace : public svd_trace {
public:
    // The parameters the design matrix is built at, and the cosine of the
    // rotation.
    virtual void design_parameters(const similarity_parameters& p, double cos_teta0) = 0;
    // The row count's harmonics, A^T b and A^T A of a solve.
    virtual void normal_equations(int cnt, double* const* atobs, double* const* ata) = 0;
    // The pseudo-inverse of A^T A the solve goes on with.
    virtual void normal_inverse(double* const* atainverse) = 0;

protected:
    ~fit_trace() = default;
};

}  // namespace fdmatch
