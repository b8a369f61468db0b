// Normal equations of the similarity fit, solved through the SVD
// pseudo-inverse of A^T A.
#include "estimate/least_squares.h"

#include <cmath>

#include "common/console.h"
#include "matrix/svd.h"

row_matrix ata;
row_matrix atrans;
row_matrix atobs;
row_matrix atainverse;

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

void allocate_lsq_matrices() {
    ata = dmatrix(0, 3, 0, 3);
    atrans = dmatrix(0, 3, 0, 10000);
    atobs = dmatrix(0, 3, 0, 1);
    atainverse = dmatrix(0, 3, 0, 3);
}

void lsq(double* const* a, double* const* b, double* const* unknowns, int cnt) {
    if (ata.empty()) allocate_lsq_matrices();
    const int num_n = 4 * cnt;
    console.text("cnt = ").d(cnt).text("\n");

    // A^T b and A^T A straight from the rows of A, with the very sums that
    // transposing into atrans and multiplying would make.
    transposed_mult(NUM_PARAMETERS, num_n, 1, a, b, atobs);
    transposed_mult(NUM_PARAMETERS, num_n, NUM_PARAMETERS, a, a, ata);
    // Which of two NaN factors a product passes on, and so the sign printed
    // as "nan" or "-nan", depends on the machine code of the loop; with NaN
    // about, the sums are made again through the transpose, the plain way.
    if (any_nan(atobs, NUM_PARAMETERS, 1) || any_nan(ata, NUM_PARAMETERS, NUM_PARAMETERS)) {
        transpose(num_n, NUM_PARAMETERS, a, atrans);
        matrix_mult(NUM_PARAMETERS, num_n, 1, atrans, b, atobs);
        matrix_mult(NUM_PARAMETERS, num_n, NUM_PARAMETERS, atrans, a, ata);
    }
    for (int i = 0; i < NUM_PARAMETERS; ++i) console.text("atobs[i][j] = ").lf(atobs[i][0]).text("\n");

    for (int i = 0; i < NUM_PARAMETERS; ++i)
        for (int j = 0; j < NUM_PARAMETERS; ++j) atainverse[i][j] = ata[i][j];
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        for (int j = 0; j < NUM_PARAMETERS; ++j)
            console.text("ata[i][j] = ").lf(ata[i][j]).text("\n");

    svdcmp(atainverse, NUM_PARAMETERS, NUM_PARAMETERS, b, unknowns);
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        for (int j = 0; j < NUM_PARAMETERS; ++j)
            console.text("atainverse[i][j] = ").lf(atainverse[i][j]).text("\n");

    matrix_mult(NUM_PARAMETERS, NUM_PARAMETERS, 1, atainverse, atobs, unknowns);
    // The test is strict: a component of exactly 1e-6 stays, and so does NaN.
    for (int i = 0; i < NUM_PARAMETERS; ++i)
        if (std::fabs(unknowns[i][0]) < TINY) unknowns[i][0] = 0.0;
}
