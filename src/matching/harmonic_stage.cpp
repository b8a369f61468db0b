/*
 * Turns a polygon's points into Fourier harmonics, with one transform for each of its two
 * coordinates.
 */
#include "matching/harmonic_stage.h"

namespace fdmatch {

void polygon_harmonics(poly_type& polygon, fourier_workspace& work, series_trace* trace) {
    // Integer division: an odd point count rounds down.
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points, work, trace);
    fourier(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points, work, trace);
}

}  // namespace fdmatch
