// Observation vector, prediction vector and design matrix of the harmonic
// similarity model, block by block.
//
// Every entry is a sum of four products taken left to right from the first
// term, a term with a minus sign being the negated product; the printed
// working values depend on that order to the last digit.
#include "estimate/similarity_model.h"

#include <cmath>

namespace fdmatch {

namespace {

// The prediction of one harmonic block at scale 1, rows a, b, c, d: bmatcan
// multiplies these very sums by the scale and they are column 0 of the
// design matrix, so column 0 times the scale is the prediction exactly.
template <typename T>
void unscaled_prediction(T (&row)[4], T ak, T bk, T ck, T dk, T C, T S, T Cn, T Sn) {
    row[0] = ak * C * Cn + bk * C * Sn + -(ck * S * Cn) + -(dk * S * Sn);
    row[1] = bk * C * Cn + -(ak * C * Sn) + -(dk * S * Cn) + ck * S * Sn;
    row[2] = ck * C * Cn + dk * C * Sn + ak * S * Cn + bk * S * Sn;
    row[3] = dk * C * Cn + -(ck * C * Sn) + bk * S * Cn + -(ak * S * Sn);
}

typedef double lanes __attribute__((vector_size(16)));

// One harmonic block of the design matrix: entry[row][column] for the rows
// a, b, c, d and the columns scale, rotation, phase shift. Each entry adds
// its four terms left to right, a term with a minus sign being the negated
// product.
template <typename T>
void design_block(T (&entry)[4][3], T ak, T bk, T ck, T dk, T s, T C, T S, T Cn, T Sn, T n) {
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

}  // namespace

void bmatmap(double* const* bmaptrix, const double* aa, const double* bb, const double* cc,
             const double* dd, int cnt) {
    for (int io = 0; io < cnt; ++io) {
        bmaptrix[4 * io][0] = aa[io];
        bmaptrix[4 * io + 1][0] = bb[io];
        bmaptrix[4 * io + 2][0] = cc[io];
        bmaptrix[4 * io + 3][0] = dd[io];
    }
}

void bmatcan(double* const* bcantrix, const double* a, const double* b, const double* c,
             const double* d, int cnt, const similarity_parameters& p) {
    const double s = p.sc0;
    const double deltat0 = p.deltat0;
    const double C = std::cos(p.teta0);
    const double S = std::sin(p.teta0);
    for (int k = 0; k < cnt; ++k) {
        const double kk = k + 1;
        const int m = 4 * k + 4;
        const double phase = kk * deltat0;
        double row[4];
        unscaled_prediction(row, a[k], b[k], c[k], d[k], C, S, std::cos(phase), std::sin(phase));
        bcantrix[m - 4][0] = row[0] * s;
        bcantrix[m - 3][0] = row[1] * s;
        bcantrix[m - 2][0] = row[2] * s;
        bcantrix[m - 1][0] = row[3] * s;
    }
}

void amatrix(double* const* trix, const double* a, const double* b, const double* c,
             const double* d, int cnt, const similarity_parameters& p, fit_trace* trace) {
    const double s = p.sc0;
    const double deltat0 = p.deltat0;
    const double C = std::cos(p.teta0);
    const double S = std::sin(p.teta0);
    if (trace != nullptr) trace->design_parameters(p, C);

    int k = 0;
    // Two harmonics at a time, one in each lane of a vector register: a lane
    // does IEEE arithmetic exactly as a scalar register does, so every entry
    // has the bits of its scalar sum. The cosines and sines stay one call
    // per harmonic.
    for (; k + 2 <= cnt; k += 2) {
        const double n0 = k + 1;
        const double n1 = k + 2;
        const double phase0 = n0 * deltat0;
        const double phase1 = n1 * deltat0;
        const lanes n = {n0, n1};
        const lanes Cn = {std::cos(phase0), std::cos(phase1)};
        const lanes Sn = {std::sin(phase0), std::sin(phase1)};
        const lanes vs = {s, s};
        const lanes vC = {C, C};
        const lanes vS = {S, S};
        const lanes ak = {a[k], a[k + 1]};
        const lanes bk = {b[k], b[k + 1]};
        const lanes ck = {c[k], c[k + 1]};
        const lanes dk = {d[k], d[k + 1]};
        lanes entry[4][3];
        design_block(entry, ak, bk, ck, dk, vs, vC, vS, Cn, Sn, n);
        for (int row = 0; row < 4; ++row) {
            double* first = trix[4 * k + row];
            double* second = trix[4 * k + 4 + row];
            for (int column = 0; column < 3; ++column) {
                first[column] = entry[row][column][0];
                second[column] = entry[row][column][1];
            }
        }
    }
    for (; k < cnt; ++k) {
        const double n = k + 1;
        const double phase = n * deltat0;
        double entry[4][3];
        design_block(entry, a[k], b[k], c[k], d[k], s, C, S, std::cos(phase), std::sin(phase), n);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column) trix[4 * k + row][column] = entry[row][column];
    }
}

}  // namespace fdmatch
