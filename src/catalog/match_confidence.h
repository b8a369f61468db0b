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
//   log_close_fit   log of the median distance of the candidate's samples,
//                   carried onto the map, from the map outline, over the
//                   map outline's size: how closely most of the candidate
//                   lies on the answer, which a part cut away or a stretch
//                   digitised anew does not spoil as it spoils the score
//   log_chord       log of the candidate's longest edge over its
//                   perimeter: a cut closed by its chord, or a coarse
//                   outline, shows as one long straight stretch
constexpr std::size_t CONFIDENCE_FEATURES = 11;
constexpr std::size_t CLOSE_FIT_FEATURE = 9;
using confidence_features = std::array<double, CONFIDENCE_FEATURES>;

constexpr double CONFIDENCE_FLOOR = 1e-6;
constexpr std::size_t POOL_ENTRIES = 7;

// The model the shortlist's entries were made by: same-frame when their
// Fourier score is not a number, Fourier when every score is its Fourier
// score, shape otherwise.
confidence_model model_of(const shortlist& entries);

// The inputs for `row` (matched, made from `entries[chosen]`); `map` is
// the answer's map outline as read (with its samples).
confidence_features features_of(const match_row& row, const shortlist& entries, std::size_t chosen,
                                const shape_descriptor& candidate, const shape_descriptor& map);

// log_close_fit's distance: the median, over the candidate's samples
// carried onto the map by the row's transform, of the distance to the map
// outline's ring of samples, over the map outline's size. NaN when either
// lacks its samples.
double close_fit(const match_row& row, const shape_descriptor& candidate, const shape_descriptor& map);

// log_chord's share: the longest edge of the candidate as read over its
// perimeter (1 when it kept no vertices).
double chord_share(const shape_descriptor& candidate);

// The estimated probability, in [0, 1], that the answer is right and the
// candidate is in the catalogue at all. Decreasing in log_score and in
// log_ratio, all else held.
double confidence_of(const confidence_features& features, confidence_model model);

// The row's confidence; NaN for an unmatched row, or for a same-frame row
// whose iou is not measured.
double match_confidence(const match_row& row, const shortlist& entries, std::size_t chosen,
                        const shape_descriptor& candidate, const shape_descriptor& map);

}  // namespace fdmatch
