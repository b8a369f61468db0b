// Normal equations of the similarity fit, solved through the SVD
// pseudo-inverse of A^T A.
#include "estimate/least_squares.h"

#include <cmath>
#include <cstddef>

namespace fdmatch {

namespace {

constexpr int NUM_PARAMETERS = 3;  // scale, rotation, phase shift
constexpr double TINY = 1e-6;

}  // namespace

lsq_workspace::lsq_workspace()
    : ata(dmatrix(0, 3, 0, 3)),
      atrans(dmatrix(0, 3, 0, 10000)),
      atobs(dmatrix(0, 3, 0, 1)),
      atainverse(dmatrix(0, 3, 0, 3)) {}

void lsq(double* const* a, double* const* b, double* const* unknowns, int cnt, lsq_workspace& ws,
         fit_trace* trace) {
    double* const* ata = ws.ata;
    double* const* atrans = ws.atrans;
    double* const* atobs = ws.atobs;
    const int num_n = 4 * cnt;

    transpose(num_n, NUM_PARAMETERS, a, atrans);
    matrix_mult(NUM_PARAMETERS, num_n, 1, atrans, b, atobs);
    matrix_mult(NUM_PARAMETERS, num_n, NUM_PARAMETERS, atrans, a, ata);
    solve_normal_equations(cnt, unknowns, ws, trace);
}

void solve_normal_equations(int cnt, double* const* unknowns, lsq_workspace& ws,
                            fit_trace* trace) {
    double* const* ata = ws.ata;
    double* const* atobs = ws.atobs;
    double* const* atainverse = ws.atainverse;
    if (trace != nullptr) trace->normal_equations(cnt, atobs, ata);

    for (int i = 0; i < NUM_PARAMETERS; ++i)
        for (int j = 0; j < NUM_PARAMETERS; ++j) atainverse[i][j] = ata[i][j];

    svdcmp(atainverse, NUM_PARAMETERS, NUM_PARAMETERS, ws.svd, trace);
    if (trace != nullptr) trace->normal_inverse(atainverse);

    matrix_mult(NUM_PARAMETERS, NUM_PARAMETERS, 1, atainverse, atobs, unknowns);
    // The test is strict: a component of exactly 1e-6 stays, and so does NaN.
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (std::fabs(unknowns[i][0]) < TINY) unknowns[i][0] = 0.0;
}

}  // namespace fdmatch
