// Independent of src/contour (see literal_fourier.h).
#include "literal/literal_fourier.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace fdmatch_literal {

using namespace fdmatch;

// Averages one coordinate, sums its cosine and sine coefficients, then rebuilds each sample from
// them for the listing. The coefficient arrays must hold num_pts / 2 entries, and the rebuilding
// needs them all finished.
void literal_fourier(double* a, double* b, const pt_type* y, double* a0, int ix, int num_pts,
                     std::string& listing) {
    const int n = num_pts / 2;
    const double rr = num_pts;
    const double pi = std::acos(-1.0);
    char line[400];
    auto v = [&](int k) { return ix == 0 ? y[k].x : y[k].y; };

    *a0 = 0;
    // Leaves out the last sample, which repeats the first on a closed ring; each term is scaled
    // before adding, which fixes the rounding.
    for (int k = 0; k < num_pts - 1; ++k) *a0 = *a0 + (1 / (rr - 1)) * v(k);
    std::snprintf(line, sizeof line, "a0=%lf\n", *a0);
    listing += line;

    for (int i = 0; i < n; ++i) {
        const int m = i + 1;
        a[i] = 0;
        b[i] = 0;
        for (int iii = -n; iii < n; ++iii) {
            // For 256 points, iii runs from -128 to 127 and phase zero falls on sample 128.
            const double theta = 2 * pi * m * iii / rr;
            a[i] = a[i] + std::cos(theta) * v(n + iii);
            b[i] = b[i] + std::sin(theta) * v(n + iii);
        }
        a[i] = a[i] / rr;
        b[i] = b[i] / rr;
    }

    for (int iii = -n; iii < n; ++iii) {
        double s = *a0;
        for (int i = 0; i < n; ++i) {
            const double theta = 2 * pi * (i + 1) * iii / rr;
            s = s + 2 * (a[i] * std::cos(theta) + b[i] * std::sin(theta));
        }
        std::snprintf(line, sizeof line, "s=%lf  iii=%d\n", s, iii);
        listing += line;
    }
}
}  // namespace fdmatch_literal
