// Normal equations of the similarity fit, solved through the SVD
// pseudo-inverse of A^T A.
#include "estimate/least_squares.h"

#include <cmath>
#include <cstddef>

namespace fdmatch {

namespace {

constexpr int NUM_PARAMETERS = 3;  // scale, rotation, phase shift
constexpr double TINY = 1e-6;

bool any_nan(double* const* m, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (std::isnan(m[i][j])) return true;
    return false;
}

}  // namespace

// A^T b and A^T A in one sweep over the rows of A: the nine chains of
// additions run side by side, each with its own terms in the order that
// transposing and multiplying would add them, so the bits are the same.
// A^T A is symmetric term by term (a_ki a_kj = a_kj a_ki exactly), so its
// lower half is copied from the upper.
void normal_products(double* const* a, double* const* b, int num_n, double* const* at_b,
                     double* const* at_a) {
    double t0 = 0, t1 = 0, t2 = 0;
    double s00 = 0, s01 = 0, s02 = 0, s11 = 0, s12 = 0, s22 = 0;
    for (int k = 0; k < num_n; ++k) {
        const double* row = a[k];
        const double r0 = row[0], r1 = row[1], r2 = row[2];
        const double bk = b[k][0];
        t0 += r0 * bk;
        t1 += r1 * bk;
        t2 += r2 * bk;
        s00 += r0 * r0;
        s01 += r0 * r1;
        s02 += r0 * r2;
        s11 += r1 * r1;
        s12 += r1 * r2;
        s22 += r2 * r2;
    }
    at_b[0][0] = t0;
    at_b[1][0] = t1;
    at_b[2][0] = t2;
    at_a[0][0] = s00;
    at_a[0][1] = s01;
    at_a[0][2] = s02;
    at_a[1][0] = s01;
    at_a[1][1] = s11;
    at_a[1][2] = s12;
    at_a[2][0] = s02;
    at_a[2][1] = s12;
    at_a[2][2] = s22;
}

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

    normal_products(a, b, num_n, atobs, ata);
    // Which of two NaN factors a product passes on, and so the sign shown
    // as "nan" or "-nan", depends on the machine code of the loop; with NaN
    // about, the sums are made again through the transpose, the plain way.
    if (any_nan(atobs, NUM_PARAMETERS, 1) || any_nan(ata, NUM_PARAMETERS, NUM_PARAMETERS)) {
        transpose(num_n, NUM_PARAMETERS, a, atrans);
        matrix_mult(NUM_PARAMETERS, num_n, 1, atrans, b, atobs);
        matrix_mult(NUM_PARAMETERS, num_n, NUM_PARAMETERS, atrans, a, ata);
    }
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
