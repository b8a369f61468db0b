// Everything a matching pass writes while it works, apart from the lists it
// is given and the result it returns: the fit's parameters, its work
// matrices, the solve's and the SVD's, the resampler's and the series'
// scratch. One per thread, and megabytes large, so keep it on the heap.
#pragma once

#include <memory>
#include <vector>

#include "contour/fourier.h"
#include "contour/resample.h"
#include "estimate/least_squares.h"
#include "estimate/pair_lane_products.h"
#include "estimate/robust_fit.h"
#include "estimate/similarity_parameters.h"
#include "matrix/matrix.h"
#include "polygon/polygon_store.h"

namespace fdmatch {

struct workspace {
    workspace();
    workspace(const workspace&) = delete;
    workspace& operator=(const workspace&) = delete;

    // The current pair's scale, rotation and phase shift.
    similarity_parameters parameters;
    // The closed-form start's two 4 x 4 systems.
    row_matrix onemat, twomat, oneres, twores, onevec, twovec;
    // Design matrix, solution, prediction and observations of the
    // refinement, room for 2500 harmonics.
    row_matrix trix, unknowns, bcantrix, bmaptrix;
    lsq_workspace solve;
    // The observations of the pairs fitted side by side.
    lane_observations observations;
    resample_workspace resample;
    fourier_workspace series;
    // The robust fit's complex harmonics of the two lists of a pass, made
    // room for by the first robust pass (a classic run never pays for them).
    std::vector<harmonic_descriptor> candidate_descriptors;
    std::vector<harmonic_descriptor> map_descriptors;
    // The robust fit's phase solver, made for its harmonic count by the
    // fit's prepare (its grid grows with the count).
    std::unique_ptr<phase_fit_workspace> phase;
};

}  // namespace fdmatch
