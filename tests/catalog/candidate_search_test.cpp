// The pruned search, by a scan of the bounds and through the index,
// against its plain twin that fits every map outline.
#include "catalog/candidate_search.h"

#include <gtest/gtest.h>

#include <random>

#include "catalog_shapes.h"

namespace {

using namespace fdmatch;

struct option_case {
    const char* name;
    int harmonics;
    bool any_orientation;
    bool allow_mirror;
    std::size_t shortlist;
};

class pruned_search : public ::testing::TestWithParam<option_case> {};

TEST_P(pruned_search, gives_the_shortlist_of_the_exhaustive_search) {
    const option_case& c = GetParam();
    match_options options;
    options.harmonics = c.harmonics;
    options.any_orientation = c.any_orientation;
    options.allow_mirror = c.allow_mirror;
    options.shortlist = c.shortlist;
    std::mt19937 random(1234);
    for (int trial = 0; trial < 3; ++trial) {
        map_catalogue maps(c.harmonics);
        // Near twins as well as strangers, so that the shortlists are close calls.
        std::vector<std::vector<point2>> shapes;
        for (int m = 0; m < 150; ++m) shapes.push_back(catalog_shapes::random_blob(random, 40, 0.1 + 0.1 * (m % 4)));
        for (const auto& s : shapes) maps.add(s);
        maps.add(std::vector<point2>{{0, 0}, {0, 0}});  // an unusable one among them
        // Exact duplicates, so that bounds and scores tie.
        for (int m = 0; m < 150; m += 5) maps.add(shapes[static_cast<std::size_t>(m)]);
        const magnitude_index index(maps);
        search_workspace pruned(c.harmonics), plain(c.harmonics), indexed(c.harmonics);
        std::size_t fitted_fewer = 0;
        for (int k = 0; k < 24; ++k) {
            std::vector<point2> points =
                catalog_shapes::moved(shapes[static_cast<std::size_t>(k * 3)],
                                      {0.7, 1.0 * k, 3, -2, k % 2 == 1}, static_cast<std::size_t>(k), k % 3 == 0);
            // Some coarse, so that the map outlines' simplified levels are searched.
            if (k % 4 == 3) {
                std::vector<point2> coarse;
                for (std::size_t j = 0; j < points.size(); j += 4) coarse.push_back(points[j]);
                points = coarse;
            }
            const shape_descriptor candidate = describe_outline(points, c.harmonics);
            const std::size_t fits_before = pruned.fits, plain_before = plain.fits;
            const auto fast = fourier_shortlist(maps, candidate, options, pruned);
            const auto full = fourier_shortlist(maps, candidate, options, plain, true);
            if (pruned.fits - fits_before < plain.fits - plain_before) ++fitted_fewer;
            const auto walked = fourier_shortlist(maps, candidate, options, indexed, false, &index);
            ASSERT_EQ(fast.size(), full.size());
            ASSERT_EQ(walked.size(), full.size());
            for (std::size_t j = 0; j < fast.size(); ++j) {
                EXPECT_EQ(fast[j].map, full[j].map) << "candidate " << k << " rank " << j;
                EXPECT_EQ(fast[j].fourier_score, full[j].fourier_score);
                EXPECT_EQ(fast[j].reversed, full[j].reversed);
                EXPECT_EQ(fast[j].mirrored, full[j].mirrored);
                EXPECT_EQ(walked[j].map, full[j].map) << "indexed, candidate " << k << " rank " << j;
                EXPECT_EQ(walked[j].level, full[j].level);
                EXPECT_EQ(walked[j].fourier_score, full[j].fourier_score);
                EXPECT_EQ(walked[j].ratio, full[j].ratio);
                EXPECT_EQ(walked[j].reversed, full[j].reversed);
                EXPECT_EQ(walked[j].mirrored, full[j].mirrored);
            }
        }
        EXPECT_GT(fitted_fewer, 0u) << "the bound never pruned anything";
    }
}

INSTANTIATE_TEST_SUITE_P(
    options, pruned_search,
    ::testing::Values(option_case{"defaults", 32, true, false, 8},
                      option_case{"same_orientation", 32, false, false, 8},
                      option_case{"mirrors", 16, true, true, 3},
                      option_case{"mirrors_same_orientation", 16, false, true, 1},
                      option_case{"few_harmonics", 3, true, false, 10},
                      // The smallest pool: its limit falls early, so most map
                      // outlines are fitted in batches, and a batch often
                      // runs past the outline where the walk stops.
                      option_case{"smallest_pool", 32, true, true, 0},
                      option_case{"smallest_pool_one_variant", 20, false, false, 0}),
    [](const ::testing::TestParamInfo<option_case>& param) { return std::string(param.param.name); });

}  // namespace
