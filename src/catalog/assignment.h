// One-to-one assignment of candidates to map outlines over sparse shortlists:
// declared with the public face.
#pragma once

#include "fdmatch/assignment.h"

namespace fdmatch {

// What leaving a candidate unmatched costs in the assignment over
// shortlists: its entries cost minus their shares of the shortlist's
// weight, so that any entry worth giving is cheaper than none.
constexpr double SHORTLIST_UNMATCHED_COST = 0.0;

}  // namespace fdmatch
