// Fourier series, centred on sample n = N / 2, each coefficient divided by N.
//
// The cosines and sines depend only on the sample count, so they are computed
// once per count, from the very expression of the direct evaluation, and
// reused for every polygon; the sums keep their order, so the coefficients
// are bit for bit those of the direct evaluation.
#include "contour/fourier.h"

#include <cmath>
#include <vector>

#include "contour/listing_streams.h"

namespace {

// Above this count the tables would outweigh the polygon store; such counts
// never occur in a run and are evaluated directly.
constexpr int MAX_TABULATED_SAMPLES = 512;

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

    void build(int n_samples) {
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
    if (num_pts > MAX_TABULATED_SAMPLES) return nullptr;
    static angle_table table;
    if (table.num_pts != num_pts) table.build(num_pts);
    return &table;
}

double coordinate(const pt_type& p, int ix) { return ix == 0 ? p.x : p.y; }

double constant_term(const pt_type* y, int ix, int num_pts) {
    const double rr = num_pts;
    double a0 = 0;
    for (int k = 0; k < num_pts - 1; ++k) a0 += (1 / (rr - 1)) * coordinate(y[k], ix);
    return a0;
}

void coefficients(double* a, double* b, const pt_type* y, int ix, int num_pts,
                  const angle_table* table) {
    const int n = num_pts / 2;
    const double rr = num_pts;
    const double w = two_pi();
    for (int i = 0; i < n; ++i) {
        double ai = 0;
        double bi = 0;
        if (table != nullptr) {
            const double* cosines = table->cosines.data() + static_cast<std::size_t>(i) * num_pts;
            const double* sines = table->sines.data() + static_cast<std::size_t>(i) * num_pts;
            for (int k = 0; k < 2 * n; ++k) {
                const double v = coordinate(y[k], ix);
                ai += cosines[k] * v;
                bi += sines[k] * v;
            }
        } else {
            for (int iii = -n; iii < n; ++iii) {
                const double theta = series_angle(w, i + 1, iii, rr);
                const double v = coordinate(y[n + iii], ix);
                ai += std::cos(theta) * v;
                bi += std::sin(theta) * v;
            }
        }
        a[i] = ai / rr;
        b[i] = bi / rr;
    }
}

}  // namespace

void fourier_coefficients(double* a, double* b, const pt_type* y, double* a0, int ix,
                          int num_pts) {
    *a0 = constant_term(y, ix, num_pts);
    coefficients(a, b, y, ix, num_pts, table_for(num_pts));
}

void fourier(double* a, double* b, const pt_type* y, double* a0, int ix, int num_pts) {
    const angle_table* table = table_for(num_pts);
    *a0 = constant_term(y, ix, num_pts);
    outputfile11.text("a0=").lf(*a0).text("\n", 1);
    coefficients(a, b, y, ix, num_pts, table);

    const int n = num_pts / 2;
    const double rr = num_pts;
    const double w = two_pi();
    for (int iii = -n; iii < n; ++iii) {
        double s = *a0;
        if (table != nullptr) {
            for (int i = 0; i < n; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) * num_pts + (iii + n);
                s += 2 * (a[i] * table->cosines[at] + b[i] * table->sines[at]);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const double theta = series_angle(w, i + 1, iii, rr);
                s += 2 * (a[i] * std::cos(theta) + b[i] * std::sin(theta));
            }
        }
        outputfile11.text("s=").lf(s).text("  iii=").d(iii).text("\n", 1);
    }
}
