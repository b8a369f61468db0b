// The normal products of several pairs at once: one candidate's harmonics
// against the harmonics of up to four map polygons, each pair at its own
// parameters, one pair in each lane of a vector register. Every lane adds
// its own nine chains harmonic after harmonic and row after row, as the
// sweep over one pair's stored design matrix adds them, so each pair's sums
// have the bits design_normal_products gives it alone (NaN signs apart).
#pragma once

#include "estimate/design_normal_products.h"
#include "estimate/similarity_parameters.h"

namespace fdmatch {

// Pairs fitted side by side.
constexpr int PAIR_LANES = 4;
// Harmonics a lane holds room for: a resampled contour's 128.
constexpr int LANE_HARMONICS = 128;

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
// obs.lanes. 1 <= cnt <= LANE_HARMONICS.
void design_normal_products_of_pairs(const double* a, const double* b, const double* c,
                                     const double* d, const lane_observations& obs, int cnt,
                                     const similarity_parameters* p, normal_sums* out,
                                     lane_width width = lane_width::widest);

}  // namespace fdmatch
