// A^T b and A^T A of the similarity model's design matrix A, made while the
// design matrix is formed block by block, so it is never stored.
#pragma once

#include "estimate/similarity_parameters.h"

namespace fdmatch {

struct normal_sums {
    double at_b[3];
    double at_a[3][3];
    // Column 0 of the design matrix's first two rows, for the trace.
    double a00, a10;
    // The cosine of the rotation the sums were made at, for the trace too.
    double cos_teta0;

    // A^T b, then A^T A's upper half row by row (s00 s01 s02 s11 s12 s22),
    // the lower half copied from it: A^T A is symmetric term by term.
    void set(const double (&all)[9]);
};

// Two lanes to a vector register (SSE2, every x86-64 processor), or the
// widest this processor has (four with AVX2). Both give the same bits.
enum class lane_width { two, widest };

// Whether this processor runs the four-lane path.
bool avx2_available();

// The sums the solve makes from amatrix's 4 cnt x 3 design matrix of the
// candidate harmonics a, b, c, d at `p` and the observation column that
// bmatmap makes of the map harmonics aa, bb, cc, dd: each sum has the same
// terms in the same order, so the same bits (NaN signs apart: with a NaN
// about, form the matrix and take the plain route). cnt >= 1.
void design_normal_products(const double* a, const double* b, const double* c, const double* d,
                            const double* aa, const double* bb, const double* cc, const double* dd,
                            int cnt, const similarity_parameters& p, normal_sums& out,
                            lane_width width = lane_width::widest);

}  // namespace fdmatch
