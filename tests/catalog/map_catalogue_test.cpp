// The map catalogue's compact simplified levels: what they give back must be
// the simplified outline's own description, to single precision.
#include "catalog/map_catalogue.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

#include "catalog/magnitude_bound.h"
#include "catalog/ring_simplification.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"

namespace {

using namespace fdmatch;

struct level_case {
    const char* name;
    std::size_t level;
    bool farthest;  // kept by farthest points, else by area
    std::size_t vertices;
};

class simplified_level : public ::testing::TestWithParam<level_case> {};

TEST_P(simplified_level, gives_back_the_simplified_outlines_coefficients_and_ring) {
    const level_case& c = GetParam();
    std::mt19937 random(7);
    const std::vector<point2> outline = catalog_shapes::random_blob(random, 150);
    map_catalogue maps(32);
    maps.add(outline);
    maps.add(catalog_shapes::random_blob(random, 90));  // a neighbour, so index 0 is not the last

    const std::vector<point2> kept = c.farthest ? farthest_point_ring(cleaned_ring(outline), c.vertices)
                                                : simplified_ring(cleaned_ring(outline), c.vertices);
    const shape_descriptor want = describe_outline(kept, 32);
    ASSERT_TRUE(want.usable);

    std::vector<std::complex<double>> coefficient_scratch;
    const std::complex<double>* got = maps.coefficients(c.level, 0, coefficient_scratch);
    for (std::size_t k = 0; k < want.coefficients.size(); ++k)
        EXPECT_NEAR(std::abs(got[k] - want.coefficients[k]), 0, 1e-7) << "harmonic slot " << k;

    std::vector<std::complex<float>> ring_scratch;
    const std::vector<std::complex<float>>& ring = maps.ring(c.level, 0, ring_scratch);
    ASSERT_EQ(ring.size(), want.ring.size());
    for (std::size_t j = 0; j < ring.size(); ++j)
        EXPECT_NEAR(std::abs(ring[j] - want.ring[j]), 0, 1e-5) << "sample " << j;
    EXPECT_EQ(maps.shape(c.level, 0).vertices, c.vertices) << "described at its level's count";
}

INSTANTIATE_TEST_SUITE_P(
    levels, simplified_level,
    ::testing::Values(level_case{"farthest_8", 1, true, 8}, level_case{"farthest_64", 4, true, 64},
                      level_case{"area_16", 6, false, 16}, level_case{"area_32", 7, false, 32}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(map_catalogue, keeps_the_outline_as_read_exactly) {
    std::mt19937 random(3);
    const std::vector<point2> outline = catalog_shapes::random_blob(random, 120);
    map_catalogue maps(32);
    maps.add(outline);
    const shape_descriptor want = describe_outline(outline, 32);
    std::vector<std::complex<double>> coefficient_scratch;
    const std::complex<double>* got = maps.coefficients(0, 0, coefficient_scratch);
    for (std::size_t k = 0; k < want.coefficients.size(); ++k) EXPECT_EQ(got[k], want.coefficients[k]);
    std::vector<std::complex<float>> ring_scratch;
    EXPECT_EQ(maps.ring(0, 0, ring_scratch), want.ring);
}

TEST(map_catalogue, holds_under_twelve_kilobytes_per_detailed_outline) {
    std::mt19937 random(5);
    constexpr std::size_t count = 50;
    map_catalogue maps(32);
    maps.reserve(count);
    for (std::size_t m = 0; m < count; ++m) maps.add(catalog_shapes::random_blob(random, 100));
    EXPECT_LT(maps.memory_bytes() / count, 12000u);
}

// What memory_bytes reports is every row kept, and nothing else: per
// outline its frames, level slots, magnitude rows, its scan row,
// coefficients in double and samples, and per simplified level its single-precision coefficients,
// its vertices and where they start.
TEST(map_catalogue, memory_bytes_counts_every_row_kept) {
    const struct {
        const char* name;
        std::size_t vertices;
        std::size_t descriptions;
        std::size_t level_vertices;  // over the simplified levels
    } cases[] = {{"coarse_outline_alone", 8, 1, 0},
                 {"forty_vertices_with_six_levels", 40, 7, 2 * (8 + 16 + 32)},
                 {"detailed_outline_with_eight_levels", 150, 9, 2 * (8 + 16 + 32 + 64)}};
    constexpr std::size_t width = 2 * 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(9);
        map_catalogue maps(32);
        maps.add(catalog_shapes::random_blob(random, c.vertices));
        const std::size_t simplified = c.descriptions - 1;
        const std::size_t want = c.descriptions * (sizeof(map_shape) + width * sizeof(float)) +
                                 LEVEL_COUNT * sizeof(std::uint32_t) + SCAN_WIDTH * sizeof(float) +
                                 width * sizeof(std::complex<double>) +
                                 RING_SAMPLES * sizeof(std::complex<double>) +
                                 simplified * width * sizeof(std::complex<float>) +
                                 c.level_vertices * sizeof(std::complex<float>) +
                                 (simplified + 1) * sizeof(std::uint64_t);
        EXPECT_EQ(maps.memory_bytes(), want);
    }
}

}  // namespace
