// The best similarity between two sets of Fourier harmonics over every
// start point: map_k = ratio * e^{ik phase} * candidate_k in least squares.
//
// For a fixed phase the best ratio is closed form, which leaves
//     score(phase) = 1 - |H(phase)|^2 / (E_cand E_map),
//     H(phase) = sum_k conj(candidate_k) map_k e^{-ik phase},
// a trigonometric polynomial in the phase. It is evaluated on a grid of at
// least 8K points by one FFT and its best peaks are polished by Newton's
// method, which finds the global optimum without any starting guess.
#pragma once

#include <complex>
#include <vector>

#include "estimate/small_fft.h"

namespace fdmatch {

struct phase_fit {
    // 1 - |H|^2 / (E_cand E_map): the share of the map's harmonic energy the
    // moved candidate leaves unexplained, in [0, 1]; NaN when either set has
    // no energy or a value is not finite.
    double score;
    double phase;                 // radians, in (-pi, pi]
    std::complex<double> ratio;   // scale * e^{i rotation} from candidate to map
};

// Scratch space for fits of one harmonic count; one per thread.
class phase_fit_workspace {
public:
    explicit phase_fit_workspace(int harmonics);
    int harmonics() const { return harmonics_; }
    // Points of the full grid.
    std::size_t full_grid_length() const { return fft_.length(); }

private:
    friend phase_fit fit_harmonics(const std::complex<double>*, const std::complex<double>*,
                                   int, phase_fit_workspace&, double, bool, const double*);
    friend class phase_bound_lanes;
    int harmonics_;
    harmonic_grid_fft fft_;
    harmonic_grid_fft coarse_fft_;  // half the points, for rejecting early
    std::vector<std::complex<double>> products_;  // conj(candidate_k) map_k
    std::vector<double> grid_real_;
    std::vector<double> grid_imag_;
};

// Both arrays hold 2K harmonics laid out k = 1..K, then k = -1..-K (the
// layout of shape_descriptor::coefficients). The workspace must be made for
// the same K. Prints nothing, allocates nothing.
//
// When the grid alone proves the score above `give_up_above`, the fit stops
// there and returns that proven lower bound as its score (phase and ratio
// NaN): a search that only wants fits under a limit skips the polishing.
// `half_grid_passed` says the caller has the half grid's proven bound (see
// phase_bound_lanes) and it is not above `give_up_above`: the fit then
// goes straight to the full grid, with the result it would have had;
// `grid_power`, when given, is |H|^2 on the full grid as the lanes took it.
phase_fit fit_harmonics(const std::complex<double>* candidate, const std::complex<double>* map,
                        int harmonics, phase_fit_workspace& workspace,
                        double give_up_above = 2.0, bool half_grid_passed = false,
                        const double* grid_power = nullptr);

// The same with a workspace of its own.
phase_fit fit_harmonics(const std::complex<double>* candidate, const std::complex<double>* map,
                        int harmonics);

}  // namespace fdmatch
