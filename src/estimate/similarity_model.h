// The harmonic similarity model: observation, prediction and design matrix.
//
// Harmonic index k owns rows 4k .. 4k + 3 (coefficients a, b, c, d) of each
// matrix; the design matrix's columns are scale, rotation and phase shift.
#pragma once

// The similarity parameters of the current pair: scale, rotation (radians)
// and phase shift of the starting point (radians).
extern double sc0;
extern double teta0;
extern double deltat0;

// Column 0 of rows 4k .. 4k + 3 := aa[k], bb[k], cc[k], dd[k].
void bmatmap(double* const* bmaptrix, const double* aa, const double* bb, const double* cc,
             const double* dd, int cnt);

// Column 0 := the map harmonics predicted from the candidate's at the
// current parameters.
void bmatcan(double* const* bcantrix, const double* a, const double* b, const double* c,
             const double* d, int cnt);

// Prints the parameters and cos(teta0), then columns 0 .. 2 := the partial
// derivatives of the prediction by scale, rotation and phase shift.
void amatrix(double* const* trix, const double* a, const double* b, const double* c,
             const double* d, int cnt);
