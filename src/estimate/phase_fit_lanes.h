// The grids of fit_harmonics for several fits at once, one fit in each lane
// of a vector register: the energies, the products, the margin's sums, the
// half grid's transform and its highest value, giving for each fit the
// bound fit_harmonics proves on the half grid before it gives up; then,
// for the fits that bound does not reject, the full grid and the bound on
// it. A search that fits many map outlines against one limit rejects most
// of them here, and passes the others on to fit_harmonics with
// half_grid_passed and the full grid's |H|^2, which then only looks for
// the peaks and polishes them.
//
// Every lane does the operations fit_harmonics does, in its order, so the
// bounds and the grid have its bits on every width (NaN signs apart). As
// for the pair lanes, the widths are plain doubles (every build, and the
// only one with FDMATCH_PORTABLE), SSE2 and AVX2, asked for at run time.
#pragma once

#include <complex>
#include <vector>

#include "estimate/pair_lane_products.h"  // lane_width
#include "estimate/phase_fit.h"

namespace fdmatch {

// Fits to a register at the widest.
constexpr int FIT_LANES = 4;

struct half_grid_bound {
    // fit_harmonics gives no score (NaN) before any grid: a set of
    // harmonics without energy, or a value not finite.
    bool no_score;
    // Otherwise fit_harmonics(..., give_up_above) with give_up_above < 1
    // returns {proven, NaN, NaN} when proven > give_up_above, and goes on
    // to the full grid (as with half_grid_passed) when not.
    double proven;
    // When the full grid was taken too (and held no NaN): there
    // fit_harmonics returns {full_proven, NaN, NaN} when full_proven >
    // give_up_above, and polishes its peaks when not.
    bool full_grid;
    double full_proven;
};

// What a fit's full grid needs of its half-grid pass: the energies and the
// margin's sums.
struct half_grid_sums {
    double candidate_energy, map_energy, s0, s1, s2;
};

class phase_bound_lanes {
public:
    explicit phase_bound_lanes(int harmonics);
    int harmonics() const { return harmonics_; }

    // out[f] := the half-grid bound of candidates[f] against maps[f], each
    // array 2K harmonics as fit_harmonics takes them, f < count; and the
    // full grid's too for the fits the half grid does not reject under
    // `limit`, with their |H|^2 at full_power + f * (full grid length) for
    // fit_harmonics's grid_power. `workspace` is made for the same K;
    // `width` one this build runs.
    void bound(const std::complex<double>* const* candidates,
               const std::complex<double>* const* maps, int count,
               const phase_fit_workspace& workspace, double limit, half_grid_bound* out,
               double* full_power, lane_width width = widest_lanes());

private:
    int harmonics_;
    std::vector<double> storage_;  // a register's interleaved grids, every fit's products
    std::vector<half_grid_sums> sums_;
};

}  // namespace fdmatch
