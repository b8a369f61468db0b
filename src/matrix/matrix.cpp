// Row-table matrix storage, product, transpose and in-place
// Gauss-Jordan inversion.
#include "matrix/matrix.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "common/fdmatch_error.h"
#include "common/nan_operands.h"

namespace fdmatch {

row_matrix::row_matrix(row_matrix&& other) noexcept
    : rows_(std::exchange(other.rows_, nullptr)),
      block_(std::exchange(other.block_, nullptr)),
      nrl_(other.nrl_),
      nrh_(other.nrh_),
      ncl_(other.ncl_) {}

row_matrix& row_matrix::operator=(row_matrix&& other) noexcept {
    if (this != &other) {
        release();
        rows_ = std::exchange(other.rows_, nullptr);
        block_ = std::exchange(other.block_, nullptr);
        nrl_ = other.nrl_;
        nrh_ = other.nrh_;
        ncl_ = other.ncl_;
    }
    return *this;
}

row_matrix::~row_matrix() { release(); }

void row_matrix::release() {
    std::free(block_);
    block_ = nullptr;
    delete[] rows_;
    rows_ = nullptr;
}

row_matrix dmatrix(int nrl, int nrh, int ncl, int nch) {
    if (nrl < 0 || nrh < nrl) throw fdmatch_error("error allocating in dmatrix\n");
    if (nch < ncl) throw fdmatch_error("error allocating row in dmatrix\n");

    row_matrix m;
    // Indexed by the row index itself: entries 0 .. nrh, of which nrl .. nrh - 1
    // receive a row.
    m.rows_ = new (std::nothrow) double*[static_cast<std::size_t>(nrh) + 1]();
    if (m.rows_ == nullptr) throw fdmatch_error("error allocating in dmatrix\n");
    m.nrl_ = nrl;
    m.nrh_ = nrh;
    m.ncl_ = ncl;

    // The rows share one block: a 10000-row matrix then costs one
    // allocation, not ten thousand, and its rows lie side by side. Zeroed by
    // the system, so the rows a fit never reaches (a pair uses 512 of the
    // 10000) are never touched: every worker thread has such matrices.
    const std::size_t row_length = static_cast<std::size_t>(nch) - ncl + 1;
    const std::size_t row_count = static_cast<std::size_t>(nrh) - nrl;
    // At least one entry, so that a matrix of no rows is no failure either.
    const std::size_t entries = row_length * row_count > 0 ? row_length * row_count : 1;
    m.block_ = static_cast<double*>(std::calloc(entries, sizeof(double)));
    if (m.block_ == nullptr) throw fdmatch_error("error allocating row in dmatrix\n");
    for (int i = nrl; i < nrh; ++i)
        m.rows_[i] = m.block_ + static_cast<std::size_t>(i - nrl) * row_length - ncl;
    return m;
}

namespace {

// Entry (i, j) of A B when it is NaN, with the NaN chosen: each product
// passes on its right factor's NaN, and the sum keeps the NaN it holds.
double nan_entry(int n, double* const* A, double* const* B, int i, int j) {
    double sum = 0;
    for (int k = 0; k < n; ++k)
        sum = sum_keeping_left_nan(sum, product_keeping_right_nan(A[i][k], B[k][j]));
    return sum;
}

}  // namespace

namespace {

// The product with the sizes M, N, P known when compiled where they are not
// 0, so that the small products of a fit unroll; the sums are the same.
template <int M, int N, int P>
void multiply(int given_m, int given_n, int given_p, double* const* A, double* const* B,
              double* const* C) {
    const int m = M != 0 ? M : given_m;
    const int n = N != 0 ? N : given_n;
    const int p = P != 0 ? P : given_p;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < p; ++j) {
            double sum = 0;
            for (int k = 0; k < n; ++k) sum += A[i][k] * B[k][j];
            C[i][j] = std::isnan(sum) ? nan_entry(n, A, B, i, j) : sum;
        }
    }
}

}  // namespace

void matrix_mult(int m, int n, int p, double* const* A, double* const* B, double* const* C) {
    if (m == 3 && n == 3 && p == 3) return multiply<3, 3, 3>(m, n, p, A, B, C);
    if (m == 3 && n == 3 && p == 1) return multiply<3, 3, 1>(m, n, p, A, B, C);
    if (m == 4 && n == 4 && p == 1) return multiply<4, 4, 1>(m, n, p, A, B, C);
    multiply<0, 0, 0>(m, n, p, A, B, C);
}

void transpose(int m, int n, double* const* a, double* const* at) {
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) at[j][i] = a[i][j];
}

void inverse(int n, double* const* INVA) {
    for (int k = 0; k < n; ++k) {
        const double p = INVA[k][k];
        for (int j = 0; j < n; ++j) INVA[k][j] = INVA[k][j] / p;
        INVA[k][k] = 1 / p;
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            const double f = INVA[i][k];
            // A row already clear in the pivot column is left as it is: taking
            // 0 times the pivot row off it would turn -0 into 0 and an infinite
            // pivot-row entry into NaN.
            if (f == 0) continue;
            for (int j = 0; j < n; ++j) {
                if (j != k) INVA[i][j] = INVA[i][j] - product_keeping_right_nan(f, INVA[k][j]);
            }
            INVA[i][k] = product_keeping_left_nan(-f, INVA[k][k]);
        }
    }
}

}  // namespace fdmatch
