// Real Fourier series of one coordinate of a resampled contour.
#pragma once

#include "polygon/polygon_store.h"

namespace fdmatch {

// Where the series rebuilt from a contour's coefficients is shown.
class series_trace {
public:
    // The constant term, then the series at samples -n .. n - 1, the sample
    // iii at series[iii + n].
    virtual void fourier_series(double a0, const double* series, int n) = 0;

protected:
    ~series_trace() = default;
};

// The series' scratch: the gathered coordinates and the rebuilt series. One
// per thread.
struct fourier_workspace {
    double values[NUM_SAMPLES];
    double series[MAX_POINTS];
};

// Fills the cosine and sine coefficients of harmonics 1 to num_pts / 2 into
// a[0..] and b[0..], and the constant term into *a0, of the x coordinates of
// y[0 .. num_pts - 1] (ix == 0) or their y coordinates (any other ix); with
// a trace, the series rebuilt at every sample is handed to it.
void fourier(double* a, double* b, const pt_type* y, double* a0, int ix, int num_pts,
             fourier_workspace& work, series_trace* trace);

// The coefficients and constant term alone, as fourier computes them.
void fourier_coefficients(double* a, double* b, const pt_type* y, double* a0, int ix,
                          int num_pts, fourier_workspace& work);

}  // namespace fdmatch
