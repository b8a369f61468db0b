// Row-table matrices of doubles and their arithmetic.
//
// A matrix is a table of row pointers, each row its own block, so element
// (i, j) is m[i][j]. Unlike the classic allocator, a row_matrix owns its
// storage and releases it when it goes out of scope.
#pragma once

#include <cstddef>

namespace fdmatch {

class row_matrix {
public:
    row_matrix() = default;
    row_matrix(const row_matrix&) = delete;
    row_matrix& operator=(const row_matrix&) = delete;
    row_matrix(row_matrix&& other) noexcept;
    row_matrix& operator=(row_matrix&& other) noexcept;
    ~row_matrix();

    double* operator[](int i) const { return rows_[i]; }
    double** rows() const { return rows_; }
    operator double**() const { return rows_; }
    bool empty() const { return rows_ == nullptr; }

private:
    friend row_matrix dmatrix(int nrl, int nrh, int ncl, int nch);
    void release();

    double** rows_ = nullptr;
    double* block_ = nullptr;  // every row, one after the other
    int nrl_ = 0;
    int nrh_ = 0;
    int ncl_ = 0;
};

// An (nrh - nrl) x (nch - ncl) matrix, used as rows nrl .. nrh - 1 and
// columns ncl .. nch - 1 (the last column of each row block is spare). The
// row table is indexed by the row index itself, so nrl must not be negative.
// Every element starts at 0.
// Throws fdmatch_error("error allocating in dmatrix\n") or
// ("error allocating row in dmatrix\n") when memory can't be had.
row_matrix dmatrix(int nrl, int nrh, int ncl, int nch);

// C = A * B with A m x n, B n x p, C m x p; each sum starts at 0 and runs
// over the inner index upward. C must be neither A nor B.
void matrix_mult(int m, int n, int p, double* const* A, double* const* B, double* const* C);

// at = a transposed, a being m x n.
void transpose(int m, int n, double* const* a, double* const* at);

// Gauss-Jordan inversion in place, without pivoting: a zero pivot yields
// infinities and NaN, which are not reported.
void inverse(int n, double* const* INVA);

}  // namespace fdmatch
