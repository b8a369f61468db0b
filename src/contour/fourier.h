// Real Fourier series of one coordinate of a resampled contour.
#pragma once

#include "polygon/polygon_store.h"

// Fills the cosine and sine coefficients of harmonics 1 to num_pts / 2 into
// a[0..] and b[0..], and the constant term into *a0, of the x coordinates of
// y[0 .. num_pts - 1] (ix == 0) or their y coordinates (any other ix); then
// lists the constant term and the series rebuilt at every sample in
// "out1.dat".
void fourier(double* a, double* b, const pt_type* y, double* a0, int ix, int num_pts);

// The coefficients and constant term alone, as fourier computes them, with
// nothing listed.
void fourier_coefficients(double* a, double* b, const pt_type* y, double* a0, int ix,
                          int num_pts);
