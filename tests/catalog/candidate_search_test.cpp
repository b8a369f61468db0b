// The pruned search, by a scan of the bounds and through the index,
// against its plain twin that fits every map outline; the adaptive pool on
// cut outlines; which candidates have their alignments refined.
#include "catalog/candidate_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>

#include "catalog/catalogue_match.h"
#include "catalog/outline_alignment.h"

#include "catalog_shapes.h"

namespace {

using namespace fdmatch;

// Builds catalogues of synthetic outlines, makes candidates by moving, thinning, cutting or
// roughening some of them, and compares the ways of searching. fourier_shortlist and
// ranked_shortlist run pruned, exhaustively and in places through a magnitude_index, and must
// agree exactly in order and values. The tests on cut outlines know which map each candidate came
// from and count how often it is found where a smaller pool would miss it. A search_workspace is
// reused from one candidate to the next, and its growing count of fits shows how much work a
// search did.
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
    // The same number goes to the options, the catalogue, the workspaces and the descriptors,
    // which all have to agree on it.
    options.harmonics = c.harmonics;
    options.any_orientation = c.any_orientation;
    options.allow_mirror = c.allow_mirror;
    options.shortlist = c.shortlist;
    std::mt19937 random(1234);
    for (int trial = 0; trial < 3; ++trial) {
        map_catalogue maps(c.harmonics);
        // Near twins as well as strangers, so that the shortlists are close calls.
        std::vector<std::vector<point2>> shapes;
        // Roughness cycles through 0.1, 0.2, 0.3 and 0.4.
        for (int m = 0; m < 150; ++m) shapes.push_back(catalog_shapes::random_blob(random, 40, 0.1 + 0.1 * (m % 4)));
        for (const auto& s : shapes) maps.add(s);
        maps.add(std::vector<point2>{{0, 0}, {0, 0}});  // an unusable one among them
        // Exact duplicates, so that bounds and scores tie.
        for (int m = 0; m < 150; m += 5) maps.add(shapes[static_cast<std::size_t>(m)]);
        const magnitude_index index(maps);
        // One workspace for each way of searching, so that their counts of fits stay apart, and
        // kept over the candidates, so that anything left by an earlier search would show as a
        // difference.
        search_workspace pruned(c.harmonics), plain(c.harmonics), indexed(c.harmonics);
        std::size_t fitted_fewer = 0;
        for (int k = 0; k < 24; ++k) {
            std::vector<point2> points =
                catalog_shapes::moved(shapes[static_cast<std::size_t>(k * 3)],
                                      {0.7, 1.0 * k, 3, -2, k % 2 == 1}, static_cast<std::size_t>(k), k % 3 == 0);
            // Some coarse, so that the map outlines' simplified levels are searched.
            if (k % 4 == 3) {
                // Keeps every fourth vertex.
                std::vector<point2> coarse;
                for (std::size_t j = 0; j < points.size(); j += 4) coarse.push_back(points[j]);
                points = coarse;
            }
            const shape_descriptor candidate = describe_outline(points, c.harmonics);
            // The counts run on over a workspace's life, and the ranked searches further down add
            // to them too, so only the difference across this one search says what it fitted.
            const std::size_t fits_before = pruned.fits, plain_before = plain.fits;
            const auto fast = fourier_shortlist(maps, candidate, options, pruned);
            // The last argument asks for the exhaustive search, the reference for the other two.
            const auto full = fourier_shortlist(maps, candidate, options, plain, true);
            if (pruned.fits - fits_before < plain.fits - plain_before) ++fitted_fewer;
            const auto walked = fourier_shortlist(maps, candidate, options, indexed, false, &index);
            // The sizes are asserted first because the loop indexes all three lists by the same
            // rank.
            ASSERT_EQ(fast.size(), full.size());
            ASSERT_EQ(walked.size(), full.size());
            for (std::size_t j = 0; j < fast.size(); ++j) {
                EXPECT_EQ(fast[j].map, full[j].map) << "candidate " << k << " rank " << j;
                // Scores are compared exactly, without a tolerance: pruning may skip map outlines,
                // but must not change the result for those it keeps.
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
            // The adaptive pool grows by the same searches, so its ranking
            // is the exhaustive one too.
            const auto ranked = ranked_shortlist(maps, candidate, options, pruned);
            // The ranking is checked apart from the shortlist because it can ask for a larger
            // pool, and so prune at other limits than the search above.
            const auto ranked_full = ranked_shortlist(maps, candidate, options, plain, true);
            const auto ranked_walked = ranked_shortlist(maps, candidate, options, indexed, false, &index);
            ASSERT_EQ(ranked.size(), ranked_full.size());
            ASSERT_EQ(ranked_walked.size(), ranked_full.size());
            for (std::size_t j = 0; j < ranked.size(); ++j) {
                EXPECT_EQ(ranked[j].map, ranked_full[j].map) << "ranked, candidate " << k << " rank " << j;
                EXPECT_EQ(ranked[j].score, ranked_full[j].score);
                EXPECT_EQ(ranked_walked[j].map, ranked_full[j].map);
                EXPECT_EQ(ranked_walked[j].score, ranked_full[j].score);
            }
        }
        // Equal shortlists alone would also come from a search that skips nothing, so at least one
        // candidate in each trial must have needed fewer fits.
        EXPECT_GT(fitted_fewer, 0u) << "the bound never pruned anything";
    }
}

// Each case changes how many map variants compete or how long the list is, and with it the limit
// that pruning works against. The names become parts of the test names and must be unique.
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

class pruned_search_on_rectangles : public ::testing::TestWithParam<option_case> {};

// The same comparison on 400 outlines drawn from one family, near rectangles, so that many maps
// lie close to each candidate and a bound that is slightly wrong is more likely to drop one that
// belongs in the list.
TEST_P(pruned_search_on_rectangles, gives_the_shortlist_of_the_exhaustive_search) {
    const option_case& c = GetParam();
    match_options options;
    options.harmonics = c.harmonics;
    options.any_orientation = c.any_orientation;
    options.allow_mirror = c.allow_mirror;
    options.shortlist = c.shortlist;
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0, 1);
    map_catalogue maps(c.harmonics);
    std::vector<std::vector<point2>> shapes;
    for (int m = 0; m < 400; ++m) shapes.push_back(catalog_shapes::near_rectangle(random));
    for (const auto& s : shapes) maps.add(s);
    const magnitude_index index(maps);
    search_workspace pruned(c.harmonics), plain(c.harmonics), indexed(c.harmonics);
    for (std::size_t k = 0; k < 16; ++k) {
        // Steps of 23 spread the 16 candidates over the catalogue, the last from shape 345 of 400.
        // The two random draws stand in a braced list, which is evaluated from left to right, so
        // it is fixed which value gets which.
        std::vector<point2> points = catalog_shapes::moved(shapes[k * 23], {0.6 + unit(random), 6.28 * unit(random), 5, 1, k % 3 == 2},
                                                           k, k % 2 == 1);
        for (point2& p : points) {
            // Shifts each coordinate by at most 0.001, so that a candidate is no longer an exact
            // copy of its map.
            p.x += 0.002 * (unit(random) - 0.5);
            p.y += 0.002 * (unit(random) - 0.5);
        }
        const shape_descriptor candidate = describe_outline(points, c.harmonics);
        const auto fast = fourier_shortlist(maps, candidate, options, pruned);
        const auto full = fourier_shortlist(maps, candidate, options, plain, true);
        const auto walked = fourier_shortlist(maps, candidate, options, indexed, false, &index);
        ASSERT_EQ(fast.size(), full.size());
        ASSERT_EQ(walked.size(), full.size());
        for (std::size_t j = 0; j < full.size(); ++j) {
            EXPECT_EQ(fast[j].map, full[j].map) << "candidate " << k << " rank " << j;
            EXPECT_EQ(fast[j].level, full[j].level);
            EXPECT_EQ(fast[j].fourier_score, full[j].fourier_score);
            EXPECT_EQ(fast[j].ratio, full[j].ratio);
            EXPECT_EQ(fast[j].reversed, full[j].reversed);
            EXPECT_EQ(fast[j].mirrored, full[j].mirrored);
            EXPECT_EQ(walked[j].map, full[j].map) << "indexed, candidate " << k << " rank " << j;
            EXPECT_EQ(walked[j].fourier_score, full[j].fourier_score);
        }
        // The ranked search is compared for the scan only; the index is covered by the plain
        // shortlist above.
        const auto ranked = ranked_shortlist(maps, candidate, options, pruned);
        const auto ranked_full = ranked_shortlist(maps, candidate, options, plain, true);
        ASSERT_EQ(ranked.size(), ranked_full.size());
        for (std::size_t j = 0; j < ranked.size(); ++j) {
            EXPECT_EQ(ranked[j].map, ranked_full[j].map) << "ranked, candidate " << k << " rank " << j;
            EXPECT_EQ(ranked[j].score, ranked_full[j].score);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    options, pruned_search_on_rectangles,
    ::testing::Values(option_case{"defaults", 32, true, false, 8}, option_case{"mirrors", 16, true, true, 3},
                      option_case{"smallest_pool", 32, true, true, 0},
                      option_case{"same_orientation", 32, false, false, 1}),
    [](const ::testing::TestParamInfo<option_case>& param) { return std::string(param.param.name); });

// `ring` with the vertices of `share` of it, from `first`, cut away: the gap
// closed by the chord.
std::vector<point2> cut(const std::vector<point2>& ring, std::size_t first, double share) {
    // The start may lie beyond the ring, as the index wraps round. With 60 vertices and a share of
    // 0.2, the 12 from the start on are dropped and the other 48 kept in order.
    const std::size_t n = ring.size();
    // Rounds down, so a share of 0.24 of 60 vertices removes 14. The share must stay below 1 for
    // anything to be left.
    const std::size_t gone = static_cast<std::size_t>(share * static_cast<double>(n));
    std::vector<point2> out;
    for (std::size_t j = gone; j < n; ++j) out.push_back(ring[(first + j) % n]);
    return out;
}

// Shapes are added to the catalogue in their own order, and the tests rely on it: an index into
// shapes is used as the index of the map.
struct cut_catalogue {
    std::vector<std::vector<point2>> shapes;
    map_catalogue maps{32};
};

// The seed is fixed, so the same arguments give the same catalogue in each test.
cut_catalogue look_alikes(std::size_t count, double roughness, std::size_t vertices = 60) {
    cut_catalogue c;
    std::mt19937 random(77);
    for (std::size_t m = 0; m < count; ++m) c.shapes.push_back(catalog_shapes::random_blob(random, vertices, roughness));
    for (const auto& s : c.shapes) c.maps.add(s);
    return c;
}

// Gives the size of the pool when the map is not in it, which callers can treat as a rank beyond
// the last one. The rank is a Fourier rank only if the pool comes straight from fourier_shortlist.
std::size_t fourier_rank(const std::vector<shortlist_entry>& pool, std::size_t map) {
    for (std::size_t j = 0; j < pool.size(); ++j)
        if (pool[j].map == map) return j;
    return pool.size();
}

TEST(adaptive_shortlist, finds_a_cut_outline_whose_map_is_outside_the_fixed_pool) {
    const cut_catalogue c = look_alikes(300, 0.8);
    match_options fixed;
    // With no reach the pool stays at its fixed size, the baseline for the default options below.
    fixed.shortlist_reach = 0;
    const match_options adaptive;
    match_options every = fixed;
    // A list as long as the catalogue, searched exhaustively, shows the true map's Fourier rank
    // even where it is far down.
    every.shortlist = c.maps.size();
    search_workspace workspace(32);
    std::size_t beyond = 0, found_beyond = 0, fixed_right = 0, adaptive_right = 0;
    for (std::size_t k = 0; k < 60; ++k) {
        const std::size_t truth = k * 5;
        const std::vector<point2> points = catalog_shapes::moved(
            cut(c.shapes[truth], 7 * k, 0.2), {1.3, 0.1 * static_cast<double>(k), 4, -1, false}, k, false);
        const shape_descriptor candidate = describe_outline(points, 32);
        const std::vector<shortlist_entry> all = fourier_shortlist(c.maps, candidate, every, workspace, true);
        // The fixed pool holds POOL_PER_ENTRY entries for each place in the shortlist, so a rank
        // from there on means the fixed search does not see the true map.
        const bool outside = fourier_rank(all, truth) >= POOL_PER_ENTRY * fixed.shortlist;
        const bool right = ranked_shortlist(c.maps, candidate, adaptive, workspace)[0].map == truth;
        adaptive_right += right;
        fixed_right += ranked_shortlist(c.maps, candidate, fixed, workspace)[0].map == truth;
        beyond += outside;
        // Counts only candidates that the larger pool alone could put right.
        found_beyond += outside && right;
    }
    EXPECT_GT(found_beyond, 0u) << "of " << beyond << " true map outlines outside the fixed pool";
    // A sum over the 60 candidates: a single one may do worse with the larger pool, but not the
    // whole set.
    EXPECT_GE(adaptive_right, fixed_right);
}

// A fixed pool's entries in coarse order, as the re-ranking orders them:
// the rank of `map` in it.
std::size_t coarse_rank(const cut_catalogue& c, const shape_descriptor& candidate,
                        const std::vector<shortlist_entry>& pool, std::size_t map) {
    std::vector<std::pair<double, std::size_t>> order;
    std::vector<std::complex<float>> ring;
    for (std::size_t j = 0; j < pool.size(); ++j) {
        const shortlist_entry& e = pool[j];
        // Uses the coarse rounds and stride, so that the order matches the first pass over the
        // pool and not the final scores. The ratio and the mirroring come from the entry, since
        // the alignment starts from its Fourier fit.
        order.emplace_back(align_rings(candidate.ring, c.maps.ring(e.level, e.map, ring), e.ratio, e.mirrored,
                                       COARSE_ROUNDS, COARSE_STRIDE)
                               .distance,
                           j);
    }
    // Sorts on the distance alone and is stable, so entries at equal distance keep their Fourier
    // order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t r = 0; r < order.size(); ++r)
        if (pool[order[r].second].map == map) return r;
    // The map is not in the pool. The caller tells this apart from a poor rank by comparing with
    // the size of the pool.
    return order.size();
}

// The coarse distance misjudges a cut candidate most: its true map outline
// may lie past the entries next in coarse order, where the sliding fit of
// the pool's further entries still finds it.
TEST(refined_shortlist, finds_a_cut_outline_whose_map_the_coarse_order_passes_over) {
    // In full detail, so that a cut candidate is refined.
    const cut_catalogue c = look_alikes(300, 0.8, 200);
    match_options fixed;
    // Without growth, a map that is found must have come from the fixed pool, so the result speaks
    // for the refinement and not for a larger pool.
    fixed.shortlist_reach = 0;
    search_workspace workspace(32);
    std::size_t passed_over = 0, found = 0;
    for (std::size_t k = 0; k < 150; ++k) {
        // 7 and 300 have no common factor, so the 150 candidates come from 150 different shapes.
        const std::size_t truth = (k * 7) % c.shapes.size();
        const std::vector<point2> points = catalog_shapes::moved(
            cut(c.shapes[truth], 11 * k, 0.2), {1.1, 0.3 * static_cast<double>(k), -2, 5, false}, k, k % 2 == 0);
        const shape_descriptor candidate = describe_outline(points, 32);
        const std::vector<shortlist_entry> pool = fourier_shortlist(c.maps, candidate, fixed, workspace);
        const std::size_t rank = coarse_rank(c, candidate, pool, truth);
        // Leaves out the candidates that prove nothing here: those whose map is among the first
        // entries or the REFINE_MORE times as many after them in coarse order, and those whose map
        // is not in the pool.
        if (rank < (1 + REFINE_MORE) * fixed.shortlist || rank >= pool.size()) continue;
        ++passed_over;
        found += ranked_shortlist(c.maps, candidate, fixed, workspace)[0].map == truth;
    }
    // One success is enough, as the test shows that the later entries are looked at and not how
    // often that helps. The message gives the number of chances, which tells a failed search from
    // a setup that produced none.
    EXPECT_GT(found, 0u) << "of " << passed_over << " true map outlines past the entries next in coarse order";
}

// A candidate that has lost a part reaches past options.shortlist_reach:
// its Fourier score is inflated most, and its true map outline may lie
// beyond the reach that ends every other candidate's pool.
TEST(adaptive_shortlist, reaches_past_its_cap_for_a_cut_outline) {
    // In full detail, so that a cut candidate is one that has lost a part.
    const cut_catalogue c = look_alikes(300, 0.8, 200);
    match_options options;
    // A low cap, so that enough true maps fall beyond it among 300.
    options.shortlist_reach = 16;
    match_options every = options;
    every.shortlist = c.maps.size();
    search_workspace workspace(32);
    std::size_t beyond = 0, found_beyond = 0;
    for (std::size_t k = 0; k < 100; ++k) {
        const std::size_t truth = (k * 3) % c.shapes.size();
        const std::vector<point2> points = catalog_shapes::moved(
            cut(c.shapes[truth], 5 * k, 0.2), {0.7, 0.2 * static_cast<double>(k), 3, 1, false}, k, k % 3 == 0);
        const shape_descriptor candidate = describe_outline(points, 32);
        const std::vector<shortlist_entry> all = fourier_shortlist(c.maps, candidate, every, workspace, true);
        // A map within the first 16 could be found without passing the cap, so such a candidate is
        // not counted.
        if (fourier_rank(all, truth) < options.shortlist_reach) continue;
        ++beyond;
        found_beyond += ranked_shortlist(c.maps, candidate, options, workspace)[0].map == truth;
    }
    EXPECT_GT(found_beyond, 0u) << "of " << beyond << " true map outlines past the reach";
}

// A cut candidate's pool grows past the fixed one, each larger pool walking
// the scan the first began, offering again what the earlier walks settled
// and pruning from the start under the worst of the best scores they found:
// still the shortlist of the exhaustive search, in a workspace that has
// searched for other candidates before as in a new one.
TEST(adaptive_shortlist, grows_to_the_shortlist_of_the_exhaustive_search) {
    const cut_catalogue c = look_alikes(300, 0.8);
    const match_options options;
    match_options fixed;
    fixed.shortlist_reach = 0;
    // fixed_pool only measures: its count of fits is the yardstick for the growth, and sharing a
    // workspace would mix the counts.
    search_workspace pruned(32), plain(32), fixed_pool(32);
    std::size_t grown = 0;
    for (std::size_t k = 0; k < 40; ++k) {
        const std::vector<point2> points = catalog_shapes::moved(
            cut(c.shapes[k * 7], 3 * k, 0.1 + 0.01 * static_cast<double>(k % 15)),
            {0.9, 0.2 * static_cast<double>(k), 4, -1, k % 5 == 0}, k, k % 2 == 1);
        const shape_descriptor candidate = describe_outline(points, 32);
        const std::size_t fits_before = pruned.fits, fixed_before = fixed_pool.fits;
        const auto ranked = ranked_shortlist(c.maps, candidate, options, pruned);
        const auto ranked_full = ranked_shortlist(c.maps, candidate, options, plain, true);
        // Made anew for each candidate, while pruned carries over what it holds from the ones
        // before; the two must give the same ranking.
        search_workspace fresh(32);
        const auto ranked_fresh = ranked_shortlist(c.maps, candidate, options, fresh);
        // The result is not used; the call runs for the fits it adds to fixed_pool.
        ranked_shortlist(c.maps, candidate, fixed, fixed_pool);
        // The size of the pool is not visible from here, so growth is read from the work done:
        // more than twice the fits of the fixed pool counts as grown.
        grown += pruned.fits - fits_before > 2 * (fixed_pool.fits - fixed_before);
        ASSERT_EQ(ranked.size(), ranked_full.size());
        ASSERT_EQ(ranked_fresh.size(), ranked_full.size());
        for (std::size_t j = 0; j < ranked.size(); ++j) {
            EXPECT_EQ(ranked[j].map, ranked_full[j].map) << "candidate " << k << " rank " << j;
            EXPECT_EQ(ranked[j].fourier_score, ranked_full[j].fourier_score);
            EXPECT_EQ(ranked[j].score, ranked_full[j].score);
            EXPECT_EQ(ranked[j].ratio, ranked_full[j].ratio);
            EXPECT_EQ(ranked[j].reversed, ranked_full[j].reversed);
            EXPECT_EQ(ranked_fresh[j].map, ranked_full[j].map) << "new workspace, candidate " << k << " rank " << j;
            EXPECT_EQ(ranked_fresh[j].score, ranked_full[j].score);
            EXPECT_EQ(ranked_fresh[j].ratio, ranked_full[j].ratio);
        }
    }
    // Without enough grown pools the comparisons above would say little about growing, so more
    // than 5 of the 40 candidates must show it.
    EXPECT_GT(grown, 5u) << "the pool seldom grew";
}

// Goes through match_outlines with whole outlines, so that describing them and sharing out the
// work are covered along with the search.
TEST(adaptive_shortlist, gives_rows_that_do_not_depend_on_the_thread_count) {
    const cut_catalogue c = look_alikes(120, 0.5);
    std::vector<outline> maps, candidates;
    for (std::size_t m = 0; m < c.shapes.size(); ++m) maps.push_back({"m" + std::to_string(m), c.shapes[m]});
    for (std::size_t k = 0; k < 40; ++k)
        candidates.push_back({"c" + std::to_string(k),
                              catalog_shapes::moved(cut(c.shapes[3 * k], k, 0.2), {0.8, 1.0, 2, 3, false}, k, false)});
    std::vector<std::vector<match_row>> runs;
    // The run on one thread comes first and is the reference for the others. Seven threads do not
    // divide the 40 candidates evenly.
    for (const unsigned threads : {1u, 2u, 7u}) {
        match_options options;
        options.threads = threads;
        runs.push_back(match_outlines(maps, candidates, options));
    }
    // Scores must be exactly equal, so no result may depend on which thread did the work or on
    // what it had searched before.
    for (std::size_t r = 1; r < runs.size(); ++r)
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            EXPECT_EQ(runs[r][k].map, runs[0][k].map) << "candidate " << k;
            EXPECT_EQ(runs[r][k].score, runs[0][k].score);
            EXPECT_EQ(runs[r][k].second_map, runs[0][k].second_map);
        }
}

// ranked_by_fourier says where the entries' scores must come from at this noise.
struct noise_case {
    const char* name;
    double noise;  // standard deviation per coordinate, over the blob's radius
    bool ranked_by_fourier;
};

class candidate_noise : public ::testing::TestWithParam<noise_case> {};

// Heavy vertex noise is scored by the Fourier fit, in the alignment's unit;
// clean and lightly noisy candidates by the alignment.
TEST_P(candidate_noise, decides_whether_the_fourier_fit_ranks_the_shortlist) {
    const noise_case& n = GetParam();
    const cut_catalogue c = look_alikes(60, 0.5);
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0, n.noise);
    std::vector<point2> points;
    // Densely traced, as noise comes with a digitisation's every vertex.
    const std::vector<point2>& ring = c.shapes[17];
    // Puts four points on each edge, at 0, 1/4, 1/2 and 3/4; the end of an edge is left to the
    // next one, so no vertex comes twice. The 60 vertices become 240 points, and each coordinate
    // gets a draw of its own.
    for (std::size_t j = 0; j < ring.size(); ++j)
        for (int step = 0; step < 4; ++step) {
            const point2& a = ring[j];
            const point2& b = ring[(j + 1) % ring.size()];
            const double u = step / 4.0;
            points.push_back({a.x + u * (b.x - a.x) + gauss(random), a.y + u * (b.y - a.y) + gauss(random)});
        }
    const shape_descriptor candidate = describe_outline(points, 32);
    search_workspace workspace(32);
    const std::vector<shortlist_entry> entries = ranked_shortlist(c.maps, candidate, match_options(), workspace);
    ASSERT_FALSE(entries.empty());
    // The true map must come first whichever score does the ranking.
    EXPECT_EQ(entries[0].map, 17u);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // The test cannot see which score was chosen, so it compares: a score equal to the root of
        // the Fourier score, to the last bit, came from the Fourier fit. The root brings a squared
        // distance back to a distance. Each entry is checked, because a list that mixed both kinds
        // could not be ranked.
        EXPECT_EQ(entries[j].score == std::sqrt(entries[j].fourier_score), n.ranked_by_fourier) << "entry " << j;
        // Scores may tie but must not fall along the list.
        if (j > 0) {
            EXPECT_LE(entries[j - 1].score, entries[j].score);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(noise, candidate_noise,
                         ::testing::Values(noise_case{"none", 0.0, false}, noise_case{"light", 0.02, false},
                                           noise_case{"heavy", 0.25, true}),
                         [](const ::testing::TestParamInfo<noise_case>& param) { return std::string(param.param.name); });

// closest is handed over directly instead of being found by a search, so the decision is tested
// without a catalogue.
struct refining_case {
    const char* name;
    std::size_t vertices;  // traced round a lumpy blob
    double noise;          // standard deviation per coordinate, over its size
    double closest;        // the closest alignment over the shortlist
    bool refined;
};

class refining : public ::testing::TestWithParam<refining_case> {};

// Only a candidate in full detail whose closest alignment is farther than
// its noise explains has lost a part.
TEST_P(refining, is_for_a_detailed_candidate_that_fits_nothing_as_close_as_its_noise_allows) {
    const refining_case& c = GetParam();
    std::mt19937 random(9);
    std::normal_distribution<double> gauss(0, c.noise);
    std::vector<point2> points;
    for (std::size_t j = 0; j < c.vertices; ++j) {
        // Goes once round without repeating the first point at the end. The radius swings between
        // 0.7 and 1.3 three times on the way.
        const double t = 2 * 3.141592653589793 * static_cast<double>(j) / static_cast<double>(c.vertices);
        const double r = 1 + 0.3 * std::cos(3 * t);
        points.push_back({r * std::cos(t) + gauss(random), r * std::sin(t) + gauss(random)});
    }
    EXPECT_EQ(worth_refining(describe_outline(points, 32), c.closest), c.refined);
}

// The cases come in contrasts. At 400 clean vertices a distance of 0.03 is refined and 0.005 is
// not; the same 0.03 is refused with only 12 vertices, or when noise of 0.1 accounts for it; and
// with that noise 0.3 is refined again. A fixed limit on the distance could not satisfy them all.
INSTANTIATE_TEST_SUITE_P(
    candidates, refining,
    ::testing::Values(refining_case{"detailed_and_far", 400, 0.0, 0.03, true},
                      refining_case{"detailed_and_close", 400, 0.0, 0.005, false},
                      refining_case{"simplified_and_far", 12, 0.0, 0.03, false},
                      refining_case{"noisy_as_far_as_its_noise", 400, 0.1, 0.03, false},
                      refining_case{"noisy_and_farther", 400, 0.1, 0.3, true}),
    [](const ::testing::TestParamInfo<refining_case>& param) { return std::string(param.param.name); });

}  // namespace
