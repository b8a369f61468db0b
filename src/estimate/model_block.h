// One harmonic block of the similarity model's prediction and design
// matrix, for any arithmetic type: double for one harmonic, a vector of
// doubles for one harmonic in each lane (a lane does IEEE arithmetic exactly
// as a scalar register does, so every lane has the bits of the scalar sum).
//
// Every entry is a sum of four products taken left to right from the first
// term, a term with a minus sign being the negated product; the printed
// working values depend on that order to the last digit.
#pragma once

// Inlined always: out of line, a block's operands and its twelve entries
// would go through memory. The operands are taken by reference, so no vector
// is passed by value where the caller's target has no AVX (clang's -Wpsabi).

namespace fdmatch {
namespace model_block {

// The prediction of one harmonic block at scale 1, rows a, b, c, d: bmatcan
// multiplies these very sums by the scale and they are column 0 of the
// design matrix, so column 0 times the scale is the prediction exactly.
template <typename T>
__attribute__((always_inline)) inline void unscaled_prediction(T (&row)[4], const T& ak,
                                                               const T& bk, const T& ck,
                                                               const T& dk, const T& C, const T& S,
                                                               const T& Cn, const T& Sn) {
    row[0] = ak * C * Cn + bk * C * Sn + -(ck * S * Cn) + -(dk * S * Sn);
    row[1] = bk * C * Cn + -(ak * C * Sn) + -(dk * S * Cn) + ck * S * Sn;
    row[2] = ck * C * Cn + dk * C * Sn + ak * S * Cn + bk * S * Sn;
    row[3] = dk * C * Cn + -(ck * C * Sn) + bk * S * Cn + -(ak * S * Sn);
}

// One harmonic block of the design matrix: entry[row][column] for the rows
// a, b, c, d and the columns scale, rotation, phase shift. Each entry adds
// its four terms left to right, a term with a minus sign being the negated
// product.
template <typename T>
__attribute__((always_inline)) inline void design_block(T (&entry)[4][3], const T& ak,
                                                        const T& bk, const T& ck, const T& dk,
                                                        const T& s, const T& C, const T& S,
                                                        const T& Cn, const T& Sn, const T& n) {
    T column0[4];
    unscaled_prediction(column0, ak, bk, ck, dk, C, S, Cn, Sn);
    for (int row = 0; row < 4; ++row) entry[row][0] = column0[row];
    entry[0][1] = -(s * ak * S * Cn) + -(s * bk * S * Sn) + -(s * ck * C * Cn) + -(s * dk * C * Sn);
    entry[0][2] = -(n * s * ak * C * Sn) + n * s * bk * C * Cn + n * s * ck * S * Sn +
                  -(n * s * dk * S * Cn);
    entry[1][1] = -(s * bk * S * Cn) + s * ak * S * Sn + -(s * dk * C * Cn) + s * ck * C * Sn;
    entry[1][2] = -(n * s * bk * C * Sn) + -(n * s * ak * C * Cn) + n * s * dk * S * Sn +
                  n * s * ck * S * Cn;
    entry[2][1] = -(s * ck * S * Cn) + -(s * dk * S * Sn) + s * ak * C * Cn + s * bk * C * Sn;
    entry[2][2] = -(n * s * ck * C * Sn) + n * s * dk * C * Cn + -(n * s * ak * S * Sn) +
                  n * s * bk * S * Cn;
    entry[3][1] = -(s * dk * S * Cn) + s * ck * S * Sn + s * bk * C * Cn + -(s * ak * C * Sn);
    entry[3][2] = -(n * s * dk * C * Sn) + -(n * s * ck * C * Cn) + -(n * s * bk * S * Sn) +
                  -(n * s * ak * S * Cn);
}

}  // namespace model_block
}  // namespace fdmatch
