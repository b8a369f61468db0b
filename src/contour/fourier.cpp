// Fourier series, centred on sample n = N / 2, each coefficient divided by N.
//
// The cosines and sines depend only on the sample count, so for the count of
// every resampled contour they are computed once, from the very expression of
// the direct evaluation, and shared read-only by every polygon and thread;
// the sums keep their order, so the coefficients are bit for bit those of the
// direct evaluation, which serves every other count.
#include "contour/fourier.h"

#include <cmath>
#include <vector>

namespace fdmatch {


namespace {

double series_angle(double two_pi, int m, int iii, double rr) { return two_pi * m * iii / rr; }

double two_pi() {
    const double pi = std::acos(-1.0);
    return 2 * pi;
}

// cos and sin of the angle of harmonic m = i + 1 at phase index iii, stored
// at [i * N + (iii + n)].
struct angle_table {
    int num_pts = -1;
    std::vector<double> cosines;
    std::vector<double> sines;

    explicit angle_table(int n_samples) {
        num_pts = n_samples;
        const int n = n_samples / 2;
        const double rr = n_samples;
        const double w = two_pi();
        cosines.assign(static_cast<std::size_t>(n) * n_samples, 0.0);
        sines.assign(static_cast<std::size_t>(n) * n_samples, 0.0);
        for (int i = 0; i < n; ++i) {
            for (int iii = -n; iii < n; ++iii) {
                const double theta = series_angle(w, i + 1, iii, rr);
                const std::size_t at = static_cast<std::size_t>(i) * n_samples + (iii + n);
                cosines[at] = std::cos(theta);
                sines[at] = std::sin(theta);
            }
        }
    }
};

const angle_table* table_for(int num_pts) {
    if (num_pts != NUM_SAMPLES) return nullptr;
    // Built once, by the first caller, and never written again.
    static const angle_table resampled_contour_angles(NUM_SAMPLES);
    return &resampled_contour_angles;
}

double coordinate(const pt_type& p, int ix) { return ix == 0 ? p.x : p.y; }

double constant_term(const pt_type* y, int ix, int num_pts) {
    const double rr = num_pts;
    double a0 = 0;
    for (int k = 0; k < num_pts - 1; ++k) a0 += (1 / (rr - 1)) * coordinate(y[k], ix);
    return a0;
}

// The coordinate of every sample, gathered once so that the sums below read
// consecutive doubles.
void gather(const pt_type* y, int ix, int count, double* v) {
    for (int k = 0; k < count; ++k) v[k] = coordinate(y[k], ix);
}

// Each coefficient its own sum over the samples in order.
void tabulated_coefficients(double* a, double* b, const double* v, int num_pts,
                            const angle_table& table) {
    const int n = num_pts / 2;
    const double rr = num_pts;
    const std::size_t stride = static_cast<std::size_t>(num_pts);
    for (int i = 0; i < n; ++i) {
        const double* cosines = table.cosines.data() + static_cast<std::size_t>(i) * stride;
        const double* sines = table.sines.data() + static_cast<std::size_t>(i) * stride;
        double ai = 0;
        double bi = 0;
        for (int k = 0; k < 2 * n; ++k) {
            ai += cosines[k] * v[k];
            bi += sines[k] * v[k];
        }
        a[i] = ai / rr;
        b[i] = bi / rr;
    }
}

void direct_coefficients(double* a, double* b, const pt_type* y, int ix, int num_pts) {
    const int n = num_pts / 2;
    const double rr = num_pts;
    const double w = two_pi();
    for (int i = 0; i < n; ++i) {
        double ai = 0;
        double bi = 0;
        for (int iii = -n; iii < n; ++iii) {
            const double theta = series_angle(w, i + 1, iii, rr);
            const double v = coordinate(y[n + iii], ix);
            ai += std::cos(theta) * v;
            bi += std::sin(theta) * v;
        }
        a[i] = ai / rr;
        b[i] = bi / rr;
    }
}

void coefficients(double* a, double* b, const pt_type* y, int ix, int num_pts,
                  const angle_table* table, fourier_workspace& work) {
    if (table == nullptr) {
        direct_coefficients(a, b, y, ix, num_pts);
        return;
    }
    gather(y, ix, 2 * (num_pts / 2), work.values);
    tabulated_coefficients(a, b, work.values, num_pts, *table);
}

// s[iii + n] := *a0 plus the doubled terms of harmonics 1 to n, added in
// that order. Harmonic by harmonic over all samples, so that the table is
// read row by row and the samples' sums grow side by side.
void tabulated_series(double* s, const double* a, const double* b, double a0, int num_pts,
                      const angle_table& table) {
    const int n = num_pts / 2;
    const std::size_t stride = static_cast<std::size_t>(num_pts);
    for (int k = 0; k < 2 * n; ++k) s[k] = a0;
    for (int i = 0; i < n; ++i) {
        const double* cosines = table.cosines.data() + static_cast<std::size_t>(i) * stride;
        const double* sines = table.sines.data() + static_cast<std::size_t>(i) * stride;
        const double ai = a[i];
        const double bi = b[i];
        for (int k = 0; k < 2 * n; ++k) s[k] += 2 * (ai * cosines[k] + bi * sines[k]);
    }
}

}  // namespace

void fourier_coefficients(double* a, double* b, const pt_type* y, double* a0, int ix,
                          int num_pts, fourier_workspace& work) {
    *a0 = constant_term(y, ix, num_pts);
    coefficients(a, b, y, ix, num_pts, table_for(num_pts), work);
}

void fourier(double* a, double* b, const pt_type* y, double* a0, int ix, int num_pts,
             fourier_workspace& work, series_trace* trace) {
    const angle_table* table = table_for(num_pts);
    fourier_coefficients(a, b, y, a0, ix, num_pts, work);
    // The rebuilt series is only ever shown, so it is made only to be shown.
    if (trace == nullptr) return;

    const int n = num_pts / 2;
    double* const series = work.series;
    if (table != nullptr) {
        tabulated_series(series, a, b, *a0, num_pts, *table);
    } else {
        const double rr = num_pts;
        const double w = two_pi();
        for (int iii = -n; iii < n; ++iii) {
            double s = *a0;
            for (int i = 0; i < n; ++i) {
                const double theta = series_angle(w, i + 1, iii, rr);
                s += 2 * (a[i] * std::cos(theta) + b[i] * std::sin(theta));
            }
            series[n + iii] = s;
        }
    }
    trace->fourier_series(*a0, series, n);
}

}  // namespace fdmatch
