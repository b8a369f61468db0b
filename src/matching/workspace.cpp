/*
 * Sizes the fit's matrices once, when a workspace is made: 10000 rows give each of 2500 harmonics
 * four, with three columns apiece.
 */
#include "matching/workspace.h"

namespace fdmatch {

workspace::workspace()
    : onemat(dmatrix(0, 4, 0, 4)),
      twomat(dmatrix(0, 4, 0, 4)),
      oneres(dmatrix(0, 4, 0, 1)),
      twores(dmatrix(0, 4, 0, 1)),
      onevec(dmatrix(0, 4, 0, 1)),
      twovec(dmatrix(0, 4, 0, 1)),
      trix(dmatrix(0, 10000, 0, 3)),
      unknowns(dmatrix(0, 4, 0, 1)),
      bcantrix(dmatrix(0, 10000, 0, 3)),
      bmaptrix(dmatrix(0, 10000, 0, 3)) {}

}  // namespace fdmatch
