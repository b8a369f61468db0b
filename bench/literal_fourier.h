// The Fourier series read literally: one cosine and one sine per term. The
// benchmarks measure the library's series against it.
#pragma once

#include <cmath>

#include "polygon/polygon_store.h"

// The coefficients and constant term; `s` receives the rebuilt series.
inline void literal_fourier(double* a, double* b, const pt_type* y, double* a0, int ix,
                            int num_pts, double* s) {
    const int n = num_pts / 2;
    const double rr = num_pts;
    const double pi = std::acos(-1.0);
    *a0 = 0;
    for (int k = 0; k < num_pts - 1; ++k) *a0 += (1 / (rr - 1)) * (ix == 0 ? y[k].x : y[k].y);
    for (int i = 0; i < n; ++i) {
        const int m = i + 1;
        a[i] = 0;
        b[i] = 0;
        for (int iii = -n; iii < n; ++iii) {
            const double theta = 2 * pi * m * iii / rr;
            const double v = ix == 0 ? y[n + iii].x : y[n + iii].y;
            a[i] += std::cos(theta) * v;
            b[i] += std::sin(theta) * v;
        }
        a[i] /= rr;
        b[i] /= rr;
    }
    for (int iii = -n; iii < n; ++iii) {
        double sum = *a0;
        for (int i = 0; i < n; ++i) {
            const double theta = 2 * pi * (i + 1) * iii / rr;
            sum += 2 * (a[i] * std::cos(theta) + b[i] * std::sin(theta));
        }
        s[n + iii] = sum;
    }
}
