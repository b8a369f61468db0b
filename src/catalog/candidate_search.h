// One candidate against a map catalogue: the exact Fourier shortlist found
// by a search pruned with the magnitude bound, then re-ranked by the ring
// alignment.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/phase_fit.h"
#include "catalog/shape_descriptor.h"

namespace fdmatch {

// One map outline of a candidate's shortlist, in the normalised frames:
// map_normalised ~ ratio * variant(candidate_normalised) + shift, where the
// variant conjugates the candidate first when mirrored.
struct shortlist_entry {
    std::size_t map = 0;
    double score = 0;          // the final one: alignment distance, or the Fourier score
    double fourier_score = 0;
    std::complex<double> ratio;
    std::complex<double> shift;
    bool reversed = false;
    bool mirrored = false;
    double rms = 0;  // in units of the map's size
};

// Scratch space for one thread's searches.
struct search_workspace {
    explicit search_workspace(int harmonics) : fit(harmonics) {}
    phase_fit_workspace fit;
    std::vector<float> magnitudes;  // the candidate's, as traced and swapped
    std::vector<std::pair<double, std::size_t>> order;     // (bound, map)
    std::vector<std::pair<double, double>> bounds;         // as traced, swapped
    std::vector<std::complex<double>> variants;
};

// The best Fourier fits of `candidate` over the catalogue: max(shortlist, 2)
// of them, by (Fourier score, map index), each over the variants the
// options allow. `exhaustive` fits every map outline: the plain twin the
// pruned search must equal.
std::vector<shortlist_entry> fourier_shortlist(const map_catalogue& maps,
                                               const shape_descriptor& candidate,
                                               const match_options& options,
                                               search_workspace& workspace,
                                               bool exhaustive = false);

// The shortlist re-ranked (options.shortlist > 0) or merely measured, sorted
// by (score, map), those at or above options.max_score dropped.
std::vector<shortlist_entry> ranked_shortlist(const map_catalogue& maps,
                                              const shape_descriptor& candidate,
                                              const match_options& options,
                                              search_workspace& workspace,
                                              bool exhaustive = false);

}  // namespace fdmatch
