// The index's walk against the scan it replaces: every usable map outline,
// by (bound, index), each bound to the bit.
#include "catalog/magnitude_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "catalog/magnitude_bound.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"

namespace {

using namespace fdmatch;

// The scan and the walk both take the first query_count entries of a two-element query array, so
// it may be 1 or 2 and no more.
struct walk_case {
    const char* name;
    std::size_t query_count;       // as traced, then swapped
    std::size_t candidate_vertices;  // chooses the levels
};

class index_walk : public ::testing::TestWithParam<walk_case> {};

// Blobs of 12 to 100 vertices, so that some levels are the outline as read
// and others simplified; each one twice among them, so that bounds tie;
// and an unusable one, which no walk may give.
map_catalogue tied_catalogue(std::mt19937& random, int harmonics, std::size_t distinct) {
    map_catalogue maps(harmonics);
    std::vector<std::vector<point2>> shapes;
    for (std::size_t m = 0; m < distinct; ++m)
        shapes.push_back(catalog_shapes::random_blob(random, 12 + static_cast<int>(m % 89),
                                                     0.05 + 0.1 * static_cast<double>(m % 5)));
    for (std::size_t m = 0; m < distinct; ++m) {
        maps.add(shapes[m]);
        // Each pair of points takes up an index all the same, so map indices run ahead of m: with
        // 300 distinct shapes the first pass fills 400 slots.
        if (m % 3 == 0) maps.add(std::vector<point2>{{0, 0}, {1, 0}});
    }
    // A step of 7 reaches every shape exactly once as long as the count is no multiple of 7, as
    // with 300. The twins then get indices from 400 on, in another order than the first pass.
    for (std::size_t m = 0; m < distinct; ++m) maps.add(shapes[(m * 7) % distinct]);
    return maps;
}

TEST_P(index_walk, gives_every_usable_map_outline_in_the_scans_order_and_bound) {
    const walk_case& c = GetParam();
    std::mt19937 random(99);
    const int harmonics = 16;
    const map_catalogue maps = tied_catalogue(random, harmonics, 300);
    const std::size_t width = 2 * static_cast<std::size_t>(maps.harmonics());
    const magnitude_index index(maps);
    nearest_walk walk;
    for (int trial = 0; trial < 6; ++trial) {
        const shape_descriptor candidate = describe_outline(
            catalog_shapes::random_blob(random, static_cast<int>(c.candidate_vertices), 0.3), harmonics);
        std::vector<float> traced(width), swapped(width);
        unit_magnitudes(candidate, traced.data());
        // The halves hold +k and -k, so exchanging them gives the magnitudes of the outline traced
        // the other way; slot 0 trades with slot 16 here.
        for (std::size_t k = 0; k < width / 2; ++k) {
            swapped[k] = traced[width / 2 + k];
            swapped[width / 2 + k] = traced[k];
        }
        const float* queries[2] = {traced.data(), swapped.data()};
        const candidate_levels levels = levels_for(c.candidate_vertices);

        std::vector<std::pair<double, std::size_t>> scanned;
        for (std::size_t m = 0; m < maps.size(); ++m) {
            if (!maps.shape(0, m).usable) continue;
            // The walk has to give each outline once, under this lowest of its level and query
            // pairs, not once for each pair.
            double lowest = 2.0;
            for (std::size_t l = 0; l < levels.count; ++l)
                for (std::size_t q = 0; q < c.query_count; ++q)
                    lowest = std::min(lowest, bound_of(magnitude_dot(
                                                  queries[q], maps.magnitudes(levels.level[l], m), width)));
            scanned.emplace_back(lowest, m);
        }
        // Pairs compare by bound and then by map index, so twins with equal bounds come out lower
        // index first, and the walk has to break ties the same way.
        std::sort(scanned.begin(), scanned.end());

        // The same walk object serves all six trials, so start has to clear whatever the drained
        // walk before it left behind.
        index.start(queries, c.query_count, levels.level, levels.count, walk);
        std::vector<std::pair<double, std::size_t>> walked;
        double bound = 0;
        std::size_t map = 0;
        while (index.next(walk, bound, map)) walked.emplace_back(bound, map);
        ASSERT_EQ(walked.size(), scanned.size());
        for (std::size_t j = 0; j < walked.size(); ++j) {
            ASSERT_EQ(walked[j].second, scanned[j].second) << "rank " << j;
            // Exact equality on doubles: the index has to arrive at the very value the scan gets,
            // not one within rounding of it.
            ASSERT_EQ(walked[j].first, scanned[j].first) << "rank " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    queries_and_levels, index_walk,
    ::testing::Values(walk_case{"traced_outline_as_read", 1, 200},
                      walk_case{"both_ways_outline_as_read", 2, 200},
                      walk_case{"traced_two_simplified_levels", 1, 14},
                      walk_case{"both_ways_two_simplified_levels", 2, 30}),
    [](const ::testing::TestParamInfo<walk_case>& param) { return std::string(param.param.name); });

TEST(index_walk, visits_few_map_outlines_for_the_first_few) {
    std::mt19937 random(5);
    const int harmonics = 32;
    map_catalogue maps(harmonics);
    for (int m = 0; m < 3000; ++m) maps.add(catalog_shapes::random_blob(random, 80, 0.1 + 0.05 * (m % 7)));
    const magnitude_index index(maps);
    nearest_walk walk;
    const shape_descriptor candidate = describe_outline(catalog_shapes::random_blob(random, 80, 0.3), harmonics);
    std::vector<float> traced(2 * harmonics);
    unit_magnitudes(candidate, traced.data());
    const float* queries[1] = {traced.data()};
    const std::size_t level = 0;
    index.start(queries, 1, &level, 1, walk);
    double bound = 0;
    std::size_t map = 0;
    // Each call has to succeed, since a walk that ran dry early would show a low row count for the
    // wrong reason. With one query at one level a scan reads 3000 rows; the sixteen calls together
    // must stay under 1500.
    for (int j = 0; j < 16; ++j) ASSERT_TRUE(index.next(walk, bound, map));
    // A scan reads every row.
    EXPECT_LT(walk.rows_read, maps.size() / 2);
}

TEST(index_walk, an_empty_catalogue_gives_nothing) {
    const map_catalogue maps(8);
    const magnitude_index index(maps);
    nearest_walk walk;
    // Sixteen values of 0.25 have squares summing to 1, so this is a unit vector, with the two
    // slots per harmonic that a catalogue of 8 calls for.
    std::vector<float> query(16, 0.25f);
    const float* queries[1] = {query.data()};
    const std::size_t level = 0;
    index.start(queries, 1, &level, 1, walk);
    double bound = 0;
    std::size_t map = 0;
    EXPECT_FALSE(index.next(walk, bound, map));
}

}  // namespace
