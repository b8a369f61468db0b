// A tighter lower bound on a pair's Fourier score than the magnitude bound,
// for the map outlines that bound lets through.
//
// The score is 1 - max_phase |H(phase)|^2 / (E_cand E_map) with
//     H(phase) = sum_k conj(c_k) m_k e^{-ik phase}
// (the scale and rotation are absorbed by the modulus). Split the harmonics
// into a few low ones L and the rest: |H| <= |H_L(phase)| + sum_{k not in L}
// |c_k| |m_k| for every phase, so
//     max |H| <= max_phase |H_L(phase)| + sum_{k not in L} |c_k| |m_k|.
// The magnitude bound takes the whole sum instead; the low part's exact
// maximum is smaller wherever the phases of those harmonics disagree, which
// is what tells apart outlines whose magnitude spectra look alike.
//
// L is the few frequencies (both signs) of a scan row where the candidate
// holds the most energy; reversal and mirroring only swap the signs, so one L serves every
// variant. Whether max |H_L|^2 stays under a threshold is decided by branch
// and bound on the phase: an interval of radius r about c holds no value
// above g(c) + |g'(c)| r + M r^2 / 2, g = |H_L|^2 and M >= max |g''|.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

#include "catalog/magnitude_bound.h"

namespace fdmatch {

// Frequencies the low part takes.
constexpr std::size_t LOW_FREQUENCIES = 4;

class low_harmonic_bound {
public:
    explicit low_harmonic_bound(int harmonics);

    // The low set for `candidate` (2K coefficients laid out k = 1..K, then
    // k = -1..-K): of the frequencies up to SCAN_FREQUENCIES, the
    // LOW_FREQUENCIES of the most energy (|c_n|^2 + |c_-n|^2, ties to the
    // lower n).
    void choose(const std::complex<double>* candidate);

    // Whether the Fourier score of `candidate` (one variant of the
    // coefficients `choose` was given, its unit magnitudes
    // `candidate_magnitudes`) against `map` (2K coefficients, its scan row
    // `map_row`, magnitude_bound.h) is proven above `limit`. Never true
    // when the score fit_harmonics gives is at or under the limit.
    // `cosine` bounds the dot of the two unit magnitude vectors from
    // above: their magnitude_dot, or the dot of their scan rows. When it
    // is proven and `floor` is given, *floor gets a lower bound on the
    // score, at least `limit`: what the starting grid's envelopes prove
    // alone, which a search under a higher limit may take as its proof.
    bool proves_above(const std::complex<double>* candidate, const float* candidate_magnitudes,
                      double cosine, const std::complex<double>* map, const float* map_row,
                      double limit, double* floor = nullptr);

    // Asks for the cache lines of a map outline's coefficients that
    // proves_above reads.
    void prefetch(const std::complex<double>* map) const {
        for (const std::size_t p : positions_) __builtin_prefetch(map + p);
    }

private:
    struct low_value {
        double g, dg;
    };
    // At the phase whose terms e^{-i f phase} are `turns`.
    low_value evaluate(const std::complex<double>* turns) const;
    // g and g' at every point of the starting grid into `g` and `dg`, each
    // point summed as evaluate sums it.
    void evaluate_start(double* g, double* dg) const;

    int harmonics_;
    std::vector<std::size_t> positions_;      // in the 2K layout
    std::vector<std::size_t> row_positions_;  // in a scan row
    std::vector<double> frequencies_;     // signed
    double candidate_energy_ = 0;
    std::size_t points_ = 0;  // of the starting grid
    // Per grid point and term, e^{-i f phase}: the starting grid and the
    // grids of the first splits.
    std::array<std::vector<std::complex<double>>, 3> grids_;
    // The starting grid by term, then by point: the real parts of the
    // terms, then the imaginary, so that the points go in vector lanes.
    std::vector<double> start_real_, start_imag_;
    std::vector<std::complex<double>> turns_;
    std::vector<std::complex<double>> products_;  // conj(c_k) m_k / sqrt(E_cand E_map), per low term
    struct interval {
        std::size_t index, depth;  // centred on point `index` of the grid of points_ * 3^depth
    };
    std::vector<interval> stack_;
};

}  // namespace fdmatch
