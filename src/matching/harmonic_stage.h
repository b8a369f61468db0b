// The harmonic stage of a pass: every polygon's Fourier harmonics.
#pragma once

#include "contour/fourier.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

// Gives `polygon`, resampled to NUM_SAMPLES points, its harmonic count and
// harmonics from its points; with a trace, each coordinate's rebuilt series
// is handed to it.
void polygon_harmonics(poly_type& polygon, fourier_workspace& work, series_trace* trace);

}  // namespace fdmatch
