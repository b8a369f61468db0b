// Observation vector, prediction vector and design matrix of the harmonic
// similarity model, block by block.
//
// Every entry is a sum of four products taken left to right from the first
// term, a term with a minus sign being the negated product; the printed
// working values depend on that order to the last digit.
#include "estimate/similarity_model.h"

#include <cmath>

#include "common/console.h"

double sc0;
double teta0;
double deltat0;

namespace {

// One harmonic of the candidate with the rotation and the harmonic's phase.
struct harmonic_terms {
    double a, b, c, d;     // candidate coefficients
    double C, S, Cn, Sn;   // cos/sin of the rotation and of n times the phase
};

// The prediction of the block at scale 1: bmatcan multiplies these very
// sums by the scale, so column 0 times the scale is the prediction exactly.
double unscaled_a(const harmonic_terms& t) {
    return t.a * t.C * t.Cn + t.b * t.C * t.Sn + -(t.c * t.S * t.Cn) + -(t.d * t.S * t.Sn);
}
double unscaled_b(const harmonic_terms& t) {
    return t.b * t.C * t.Cn + -(t.a * t.C * t.Sn) + -(t.d * t.S * t.Cn) + t.c * t.S * t.Sn;
}
double unscaled_c(const harmonic_terms& t) {
    return t.c * t.C * t.Cn + t.d * t.C * t.Sn + t.a * t.S * t.Cn + t.b * t.S * t.Sn;
}
double unscaled_d(const harmonic_terms& t) {
    return t.d * t.C * t.Cn + -(t.c * t.C * t.Sn) + t.b * t.S * t.Cn + -(t.a * t.S * t.Sn);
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
             const double* d, int cnt) {
    const double s = sc0;
    const double C = std::cos(teta0);
    const double S = std::sin(teta0);
    for (int k = 0; k < cnt; ++k) {
        const double kk = k + 1;
        const int m = 4 * k + 4;
        const double phase = kk * deltat0;
        const harmonic_terms t{a[k], b[k], c[k], d[k], C, S, std::cos(phase), std::sin(phase)};
        bcantrix[m - 4][0] = unscaled_a(t) * s;
        bcantrix[m - 3][0] = unscaled_b(t) * s;
        bcantrix[m - 2][0] = unscaled_c(t) * s;
        bcantrix[m - 1][0] = unscaled_d(t) * s;
    }
}

void amatrix(double* const* trix, const double* a, const double* b, const double* c,
             const double* d, int cnt) {
    const double s = sc0;
    const double C = std::cos(teta0);
    const double S = std::sin(teta0);
    console.text("updated values ina scale = ")
        .lf(sc0)
        .text(" theta=")
        .lf(teta0)
        .text(" phaseshift=")
        .lf(deltat0)
        .text("\n");
    console.text("cos teta0=").lf(C).text("\n");

    for (int k = 0; k < cnt; ++k) {
        const double n = k + 1;
        const int m = 4 * k + 4;
        const double phase = n * deltat0;
        const double Cn = std::cos(phase);
        const double Sn = std::sin(phase);
        const double ak = a[k];
        const double bk = b[k];
        const double ck = c[k];
        const double dk = d[k];
        const harmonic_terms t{ak, bk, ck, dk, C, S, Cn, Sn};

        double* row = trix[m - 4];
        row[0] = unscaled_a(t);
        row[1] = -(s * ak * S * Cn) + -(s * bk * S * Sn) + -(s * ck * C * Cn) + -(s * dk * C * Sn);
        row[2] = -(n * s * ak * C * Sn) + n * s * bk * C * Cn + n * s * ck * S * Sn +
                 -(n * s * dk * S * Cn);

        row = trix[m - 3];
        row[0] = unscaled_b(t);
        row[1] = -(s * bk * S * Cn) + s * ak * S * Sn + -(s * dk * C * Cn) + s * ck * C * Sn;
        row[2] = -(n * s * bk * C * Sn) + -(n * s * ak * C * Cn) + n * s * dk * S * Sn +
                 n * s * ck * S * Cn;

        row = trix[m - 2];
        row[0] = unscaled_c(t);
        row[1] = -(s * ck * S * Cn) + -(s * dk * S * Sn) + s * ak * C * Cn + s * bk * C * Sn;
        row[2] = -(n * s * ck * C * Sn) + n * s * dk * C * Cn + -(n * s * ak * S * Sn) +
                 n * s * bk * S * Cn;

        row = trix[m - 1];
        row[0] = unscaled_d(t);
        row[1] = -(s * dk * S * Cn) + s * ck * S * Sn + s * bk * C * Cn + -(s * ak * C * Sn);
        row[2] = -(n * s * dk * C * Sn) + -(n * s * ck * C * Cn) + -(n * s * bk * S * Sn) +
                 -(n * s * ak * S * Cn);
    }
}
