// Independent of src/estimate (see literal_amatrix.h).
#include "literal/literal_amatrix.h"

#include <cmath>

namespace fdmatch_literal {

using namespace fdmatch;

// Fills four rows per harmonic, for the a, b, c and d coefficients in that order, with the
// derivatives of the transformed coefficient by scale, rotation and phase shift in columns 0, 1
// and 2. The table `t` must already have 4 cnt rows of three doubles. Terms are neither factored
// nor regrouped, because another order of products or sums could round differently.
void literal_amatrix(double* const* t, const double* a, const double* b, const double* c,
                     const double* d, int cnt, const similarity_parameters& p) {
    const double s = p.sc0;
    const double teta0 = p.teta0;
    const double deltat0 = p.deltat0;
    for (int k = 0; k < cnt; ++k) {
        // Harmonics count from 1 while arrays count from 0. The phase angle is n * deltat0, so its
        // derivative in column 2 carries the factor n.
        const double n = k + 1;
        const double C = std::cos(teta0), S = std::sin(teta0);
        const double Cn = std::cos(n * deltat0), Sn = std::sin(n * deltat0);
        const double A = a[k], B = b[k], Cc = c[k], D = d[k];
        double* r = t[4 * k];
        // With both angles zero this row becomes A, -s * Cc, n * s * B.
        r[0] = A * C * Cn + B * C * Sn + -(Cc * S * Cn) + -(D * S * Sn);
        r[1] = -(s * A * S * Cn) + -(s * B * S * Sn) + -(s * Cc * C * Cn) + -(s * D * C * Sn);
        r[2] = -(n * s * A * C * Sn) + n * s * B * C * Cn + n * s * Cc * S * Sn + -(n * s * D * S * Cn);
        r = t[4 * k + 1];
        r[0] = B * C * Cn + -(A * C * Sn) + -(D * S * Cn) + Cc * S * Sn;
        r[1] = -(s * B * S * Cn) + s * A * S * Sn + -(s * D * C * Cn) + s * Cc * C * Sn;
        r[2] = -(n * s * B * C * Sn) + -(n * s * A * C * Cn) + n * s * D * S * Sn + n * s * Cc * S * Cn;
        r = t[4 * k + 2];
        r[0] = Cc * C * Cn + D * C * Sn + A * S * Cn + B * S * Sn;
        r[1] = -(s * Cc * S * Cn) + -(s * D * S * Sn) + s * A * C * Cn + s * B * C * Sn;
        r[2] = -(n * s * Cc * C * Sn) + n * s * D * C * Cn + -(n * s * A * S * Sn) + n * s * B * S * Cn;
        r = t[4 * k + 3];
        r[0] = D * C * Cn + -(Cc * C * Sn) + B * S * Cn + -(A * S * Sn);
        r[1] = -(s * D * S * Cn) + s * Cc * S * Sn + s * B * C * Cn + -(s * A * C * Sn);
        r[2] = -(n * s * D * C * Sn) + -(n * s * Cc * C * Cn) + -(n * s * B * S * Sn) + -(n * s * A * S * Cn);
    }
}

}  // namespace fdmatch_literal
