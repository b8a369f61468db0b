// The harmonic stage of a pass: every polygon's Fourier harmonics.
#pragma once

#include "polygon/polygon_store.h"

// Gives `polygon` its harmonic count and harmonics from its points.
void polygon_harmonics(poly_type& polygon);

// Every candidate polygon, then every map polygon; with `with_listing` each
// map polygon's harmonics are also printed and written to a.dat to d.dat.
void harmonic_stage(bool with_listing);
