// The normal products of several pairs at once: one candidate's harmonics
// against the harmonics of up to four map polygons, each pair at its own
// parameters, one pair in each lane. Every lane adds its own nine chains
// harmonic after harmonic and row after row, as transposing the pair's
// stored design matrix and multiplying add them, so each pair's sums have
// the plain bits (NaN signs apart: with a NaN about, form the matrix and
// take the plain route).
//
// Vector code lives here and in the phase-fit lanes (phase_fit_lanes.h),
// which take their widths from here. The lanes are vector registers where
// the build targets x86-64 (SSE2, and AVX2 where the processor has it,
// asked at run time); elsewhere, or configured with FDMATCH_PORTABLE, the
// same loop runs on plain doubles, one pair after the other.
#pragma once

#include "estimate/similarity_parameters.h"

namespace fdmatch {

// Pairs fitted side by side.
constexpr int PAIR_LANES = 4;
// Harmonics a lane holds room for: a resampled contour's 128.
constexpr int LANE_HARMONICS = 128;

struct normal_sums {
    double at_b[3];
    double at_a[3][3];
    // Column 0 of the design matrix's first two rows, for the trace.
    double a00, a10;
    // The cosine of the rotation the sums were made at, for the trace too.
    double cos_teta0;

    // A^T b, then A^T A's upper half row by row (s00 s01 s02 s11 s12 s22),
    // the lower half copied from it: A^T A is symmetric term by term.
    void set(const double (&all)[9]);
};

// Pairs to a register: one (plain doubles, every build), two (SSE2, every
// x86-64 processor) or four (AVX2). Every width gives the same bits.
enum class lane_width { one, two, four };

// The widest this build runs on this processor.
lane_width widest_lanes();
// Whether this build and processor run `width`.
bool runs_lane_width(lane_width width);

// The observations of the pairs, harmonic by harmonic: value[k][row][lane]
// is row a, b, c or d of harmonic k + 1 of lane's map polygon. Made once a
// pair group, read by every refinement.
struct lane_observations {
    alignas(32) double value[LANE_HARMONICS][4][PAIR_LANES];
    int lanes = 0;
};

// Lane l takes the map harmonics aa[l], bb[l], cc[l], dd[l]; lanes 1 to 4,
// cnt 0 to LANE_HARMONICS. Lanes beyond `lanes` repeat lane 0.
void interleave_observations(const double* const* aa, const double* const* bb,
                             const double* const* cc, const double* const* dd, int lanes, int cnt,
                             lane_observations& out);

// out[l] := the sums of the candidate harmonics a, b, c, d against lane l's
// observations at p[l], and the cosine of p[l]'s rotation, for l below
// obs.lanes. 1 <= cnt <= LANE_HARMONICS; `width` one this build runs.
void design_normal_products_of_pairs(const double* a, const double* b, const double* c,
                                     const double* d, const lane_observations& obs, int cnt,
                                     const similarity_parameters* p, normal_sums* out,
                                     lane_width width = widest_lanes());

}  // namespace fdmatch
