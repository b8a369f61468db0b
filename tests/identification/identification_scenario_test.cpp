// The benchmark's scenarios make candidates of the advertised vertex counts
// and sizes, and the same candidate for the same seed.
#include "identification/identification_scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using fdmatch::point2;

std::vector<point2> ellipse(std::size_t count) {
    std::vector<point2> ring;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(count);
        // The cos(3t) term breaks the ellipse's mirror symmetry about both axes.
        ring.push_back(point2{40.0 * std::cos(t), 15.0 * std::sin(t) + 3.0 * std::cos(3.0 * t)});
    }
    return ring;
}

TEST(identification_scenario, every_scenario_gives_its_vertex_count_and_a_scale_in_range) {
    for (const std::size_t map_vertices : {60u, 500u}) {
        const std::vector<point2> map_ring = ellipse(map_vertices);
        const double map_size = fdmatch::outline_size(map_ring);
        const auto& scenarios = fdmatch::identification_scenarios();
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            const fdmatch::identification_scenario& scenario = scenarios[k];
            for (std::uint64_t candidate = 0; candidate < 20; ++candidate) {
                // Each candidate gets a generator seeded from the scenario's index and its own
                // number, so its draws do not depend on how many numbers earlier candidates used.
                std::mt19937_64 rng(fdmatch::mixed_seed(1, k, candidate));
                const std::vector<point2> ring = fdmatch::degraded_candidate(map_ring, scenario, rng);
                // Without a simplifier the vertex count follows the retracing, which uses the
                // larger of the two numbers, so a finely drawn map keeps its own count.
                const std::size_t traced = std::max<std::size_t>(map_vertices, fdmatch::RETRACE_VERTICES);
                // The simplifier is tested first because it settles the final count: a scenario
                // that also cuts is still held to its own range of vertices.
                if (scenario.simplifier != fdmatch::simplification::none) {
                    ASSERT_GE(ring.size(), scenario.fewest_vertices) << scenario.name;
                    ASSERT_LE(ring.size(), scenario.most_vertices) << scenario.name;
                } else if (scenario.cut_fraction > 0.0) {
                    // The two extra vertices leave room for the ends of the cut.
                    ASSERT_LE(ring.size(), traced + 2) << scenario.name;
                    // Multiplied before dividing, since 3 / 4 alone is 0 in integers; 500 traced
                    // vertices give a floor of 375.
                    ASSERT_GE(ring.size(), traced * 3 / 4) << scenario.name;
                } else {
                    ASSERT_EQ(ring.size(), traced) << scenario.name;
                }
                // Noise and cuts move the size a little; the scale decides it.
                const double ratio = fdmatch::outline_size(ring) / map_size;
                // Scales run from 0.3 to 3.0; a fifth of slack at each end accepts ratios between
                // 0.24 and 3.6.
                ASSERT_GT(ratio, 0.3 * 0.8) << scenario.name;
                ASSERT_LT(ratio, 3.0 * 1.2) << scenario.name;
            }
        }
    }
}

TEST(identification_scenario, a_seed_gives_the_same_candidate_every_time) {
    const std::vector<point2> map_ring = ellipse(300);
    for (const fdmatch::identification_scenario& scenario : fdmatch::identification_scenarios()) {
        // Both generators start afresh for every scenario, so the two candidates are built from
        // identical draws.
        std::mt19937_64 first_rng(fdmatch::mixed_seed(9, 0, 4));
        std::mt19937_64 second_rng(fdmatch::mixed_seed(9, 0, 4));
        const std::vector<point2> first = fdmatch::degraded_candidate(map_ring, scenario, first_rng);
        const std::vector<point2> second = fdmatch::degraded_candidate(map_ring, scenario, second_rng);
        // The sizes must match before memcmp, which reads first.size() points from both arrays.
        ASSERT_EQ(first.size(), second.size()) << scenario.name;
        EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(point2)), 0) << scenario.name;
    }
}

}  // namespace
