// Peers as identification methods, for comparison: every candidate fitted
// to every map outline, the best score taken.
#pragma once

#include <cstddef>
#include <vector>

#include "common/outline.h"

namespace fdmatch {

// For each candidate, the index of the map outline with the least robust-fit
// score over `harmonics` harmonics. That fit takes a candidate only as it is
// traced, so each is fitted both ways round and the better kept. Outlines
// must have at most 9999 points (the classic polygon's capacity, less the
// closing point). Uses `threads` threads (0: every core); the answer does not
// depend on it.
std::vector<std::size_t> classic_best_maps(const std::vector<outline>& maps, const std::vector<outline>& candidates,
                                           int harmonics, unsigned threads);

// For each candidate, the index of the map outline a brute-force Procrustes
// fit puts closest: both outlines re-sampled at `points` points evenly by
// arc length and centred, the candidate tried at every start point and both
// ways round, each under its least-squares similarity; the residual share
// of the map's spread decides. Mirror images are not tried.
std::vector<std::size_t> procrustes_best_maps(const std::vector<outline>& maps, const std::vector<outline>& candidates,
                                              std::size_t points, unsigned threads);

}  // namespace fdmatch
