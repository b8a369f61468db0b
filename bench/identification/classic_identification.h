// Today's fit as an identification method, for comparison: every candidate
// fitted to every map outline by the robust harmonic fit of `scores --fit
// robust`, the best score taken.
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

}  // namespace fdmatch
