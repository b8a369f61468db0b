// The scenarios of the identification benchmark: how a candidate is made
// from the map outline it should be identified as.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "common/outline.h"
#include "identification/degrade.h"

namespace fdmatch {

enum class simplification { none, peucker, visvalingam };

struct identification_scenario {
    const char* name;
    double noise_share;           // of outline_size; 0: none
    simplification simplifier;
    std::size_t fewest_vertices;  // simplified to a count drawn in [fewest, most]
    std::size_t most_vertices;
    double cut_fraction;          // of the perimeter cut away; 0: none
};

// The table the README quotes, in its order; a scenario's place seeds its
// draws, so new ones go at the end. Simplification is Douglas-Peucker, which
// keeps the extremes, as a simplifying GIS export does; Visvalingam-Whyatt
// at the same counts is the harder case shown after it.
inline const std::vector<identification_scenario>& identification_scenarios() {
    using kind = simplification;
    static const std::vector<identification_scenario> scenarios{
        {"noise 0 %", 0.00, kind::none, 0, 0, 0.0},
        {"noise 1 %", 0.01, kind::none, 0, 0, 0.0},
        {"noise 2 %", 0.02, kind::none, 0, 0, 0.0},
        {"noise 5 %", 0.05, kind::none, 0, 0, 0.0},
        {"noise 10 %", 0.10, kind::none, 0, 0, 0.0},
        {"simplified to 20-30", 0.0, kind::peucker, 20, 30, 0.0},
        {"simplified to 10-14", 0.0, kind::peucker, 10, 14, 0.0},
        {"15 % cut away", 0.0, kind::none, 0, 0, 0.15},
        {"Visvalingam-Whyatt to 20-30", 0.0, kind::visvalingam, 20, 30, 0.0},
        {"Visvalingam-Whyatt to 10-14", 0.0, kind::visvalingam, 10, 14, 0.0},
        {"noise 20 %", 0.20, kind::none, 0, 0, 0.0},
        {"20 % cut away", 0.0, kind::none, 0, 0, 0.20},
    };
    return scenarios;
}

// Every candidate is re-traced through as many points as its map outline
// has, and never fewer than this: a new digitisation of the same shape, not
// a simplification of it (that is a scenario of its own).
constexpr std::size_t RETRACE_VERTICES = 200;

// The candidate made from `map_ring` under `scenario`: re-traced at jittered
// arc lengths (see RETRACE_VERTICES), then noisy, simplified or cut as the
// scenario says, then started at a random vertex, traced backwards half of
// the time, and placed by a random similarity.
inline std::vector<point2> degraded_candidate(const std::vector<point2>& map_ring,
                                              const identification_scenario& scenario,
                                              std::mt19937_64& rng) {
    const double size = outline_size(map_ring);
    std::vector<point2> ring = jittered_retrace(map_ring, std::max(map_ring.size(), RETRACE_VERTICES), rng);
    ring = with_gaussian_noise(std::move(ring), scenario.noise_share, rng);
    if (scenario.simplifier != simplification::none) {
        const std::size_t count =
            scenario.fewest_vertices + uniform_index(rng, scenario.most_vertices - scenario.fewest_vertices + 1);
        ring = scenario.simplifier == simplification::peucker ? peucker_simplified_to(ring, count)
                                                              : visvalingam_simplified_to(ring, count);
    }
    if (scenario.cut_fraction > 0.0) ring = with_random_arc_cut(ring, scenario.cut_fraction, rng);
    ring = random_start(ring, rng);
    if (uniform_unit(rng) < 0.5) ring = reversed_traversal(std::move(ring));
    return apply_similarity(ring, random_similarity(rng, size));
}

}  // namespace fdmatch
