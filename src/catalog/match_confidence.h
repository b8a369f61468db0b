// How likely a match row is right: a small logistic model over what the
// match knows of the candidate, fitted offline on degraded outlines with
// impostors (bench/calibration) and compiled in as constants.
#pragma once

#include <array>
#include <cstddef>

#include "catalog/shape_descriptor.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/match.h"

namespace fdmatch {

// Which fit a row's scores come from, and so which coefficients read them:
// the re-ranked alignment distance, the Fourier score alone (shortlist 0),
// or the same-frame score with its overlap.
enum class confidence_model { shape, fourier, same_frame };

// The model's inputs, each finite and clamped to a range the fit saw.
//   log_score       log of the row's score (floored at CONFIDENCE_FLOOR)
//   log_ratio       log of score / runner-up score (0 with no runner-up:
//                   no sign that the answer stands out)
//   log_pool_gap    log of score / the median score of the next entries
//                   of the shortlist, at most POOL_ENTRIES of them: how far
//                   the answer stands from the crowd, not only from the
//                   runner-up (log_ratio when there are fewer than two)
//   log_fourier     log of the row's Fourier score (0 in same-frame mode)
//   log_roughness   log of the share of the candidate's harmonic energy
//                   above harmonic K/4: noise shows there first
//   log_vertices    log of the candidate's distinct vertices: a coarse
//                   outline scores worse for the same answer
//   overlap         same-frame mode: the row's iou (0 otherwise)
//   log_residual    log of the row's rms distance over the map outline's
//                   size (the candidate's times the fit's scale): what the
//                   fit leaves unexplained, whatever it had to move
//   log_separation  log of 1 - score / runner-up score (floored; 0 with no
//                   runner-up): near-twins in the catalogue fit about
//                   equally well however small both scores are, and this
//                   falls without bound as they draw level
constexpr std::size_t CONFIDENCE_FEATURES = 9;
using confidence_features = std::array<double, CONFIDENCE_FEATURES>;

constexpr double CONFIDENCE_FLOOR = 1e-6;
constexpr std::size_t POOL_ENTRIES = 7;

// The model the shortlist's entries were made by: same-frame when their
// Fourier score is not a number, Fourier when every score is its Fourier
// score, shape otherwise.
confidence_model model_of(const shortlist& entries);

// The inputs for `row` (matched, made from `entries[chosen]`).
confidence_features features_of(const match_row& row, const shortlist& entries, std::size_t chosen,
                                const shape_descriptor& candidate);

// The estimated probability, in [0, 1], that the answer is right and the
// candidate is in the catalogue at all. Decreasing in log_score and in
// log_ratio, all else held.
double confidence_of(const confidence_features& features, confidence_model model);

// The row's confidence; NaN for an unmatched row, or for a same-frame row
// whose iou is not measured.
double match_confidence(const match_row& row, const shortlist& entries, std::size_t chosen,
                        const shape_descriptor& candidate);

}  // namespace fdmatch
