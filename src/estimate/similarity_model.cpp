// Observation vector, prediction vector and design matrix of the harmonic
// similarity model, block by block.
//
// Every entry is a sum of four products taken left to right from the first
// term, a term with a minus sign being the negated product; the printed
// working values depend on that order to the last digit.
#include "estimate/similarity_model.h"

#include <cmath>

#include "estimate/harmonic_phases.h"
#include "estimate/model_block.h"

namespace fdmatch {

using model_block::design_block;
using model_block::unscaled_prediction;

namespace {

typedef double lanes __attribute__((vector_size(16)));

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
    // The phases' cosines and sines a chunk of harmonics at a time, taken
    // before the arithmetic that uses them.
    constexpr int CHUNK = 32;
    double phase[CHUNK], Cn[CHUNK], Sn[CHUNK];
    for (int first = 0; first < cnt; first += CHUNK) {
        const int count = cnt - first < CHUNK ? cnt - first : CHUNK;
        for (int i = 0; i < count; ++i) {
            const double kk = first + i + 1;
            phase[i] = kk * deltat0;
        }
        cos_sin_of_many(phase, count, Cn, Sn);
        for (int i = 0; i < count; ++i) {
            const int k = first + i;
            const int m = 4 * k + 4;
            double row[4];
            unscaled_prediction(row, a[k], b[k], c[k], d[k], C, S, Cn[i], Sn[i]);
            bcantrix[m - 4][0] = row[0] * s;
            bcantrix[m - 3][0] = row[1] * s;
            bcantrix[m - 2][0] = row[2] * s;
            bcantrix[m - 1][0] = row[3] * s;
        }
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
    // Two harmonics at a time, one in each lane of a vector of two doubles.
    // A lane does IEEE arithmetic exactly as a scalar register does, so every
    // finite entry has the bits of its scalar sum; the pairing is kept
    // because, where an entry is NaN, it decides which operand's NaN (and so
    // which printed sign) survives, and printed "-nan" and "nan" are part of
    // the output. GCC's generic vectors build on every target, vector unit or
    // not. The cosines and sines stay one call per harmonic.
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
