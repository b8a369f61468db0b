// The catalogue match end to end: transforms in the original coordinates,
// thread-count invariance, degenerate outlines, and real glyph outlines
// found again after rotation, scaling, re-sampling and noise.
#include "catalog/catalogue_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"

namespace {

using namespace fdmatch;
using catalog_shapes::pi;

// Draws advance the caller's generator, so the shapes depend on the seed and on everything drawn
// before. Vertex counts cycle through 50 to 56 (m = 8 gives 51), so neighbouring outlines differ
// in sampling as well as in form. An outline's position in the vector is the index the tests
// expect back in `match_row::map`.
std::vector<outline> blobs(std::mt19937& random, int count) {
    std::vector<outline> out;
    for (int m = 0; m < count; ++m)
        out.push_back({std::to_string(m), catalog_shapes::random_blob(random, 50 + m % 7)});
    return out;
}

// An exact similarity copy of a map outline has an exact answer: the
// transform is the placement's inverse to rounding and the copy lies on the
// map outline, whichever vertex it starts at and whichever way it runs.
TEST(catalogue_match, gives_an_exact_copy_its_exact_transform_and_no_distance) {
    std::mt19937 random(11);
    const std::vector<outline> maps = blobs(random, 20);
    // Placement fields run scale, rotation, shift_x, shift_y, mirrored. The first six cases each
    // change one thing, so a failure points at one part of the transform; the last combines them
    // all. Start 29 stays inside its ring, since map 19 has 50 + 19 % 7 = 55 vertices.
    const struct {
        const char* name;
        std::size_t map;
        catalog_shapes::placement placement;
        std::size_t start;
        bool reversed;
    } cases[] = {{"moved", 2, {1, 0, 35, -12, false}, 0, false},
                 {"turned", 5, {1, 2.2, 0, 0, false}, 0, false},
                 {"scaled", 7, {0.004, 0, 0, 0, false}, 0, false},
                 {"restarted", 11, {1, 0, 0, 0, false}, 17, false},
                 {"reversed", 13, {1, 0, 0, 0, false}, 0, true},
                 {"mirrored", 16, {1, 0, 0, 0, true}, 0, false},
                 {"everything", 19, {37.5, -1.3, -4e3, 2e3, true}, 29, true}};
    std::vector<outline> candidates;
    for (const auto& c : cases)
        candidates.push_back({"", catalog_shapes::moved(maps[c.map].points, c.placement, c.start, c.reversed)});
    match_options options;
    // Two of the cases are reflected copies and expect `row.mirrored` to be true, so reflections
    // have to be allowed for the search.
    options.allow_mirror = true;
    const std::vector<match_row> rows = match_outlines(maps, candidates, options);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const auto& c = cases[j];
        SCOPED_TRACE(c.name);
        const match_row& row = rows[j];
        // Fatal, because all the checks below compare against this map's placement and size and
        // would mean nothing for another map.
        ASSERT_EQ(row.map, c.map);
        EXPECT_EQ(row.reversed, c.reversed);
        EXPECT_EQ(row.mirrored, c.placement.mirrored);
        // A row's transform carries the candidate onto the map, the opposite way to the placement
        // that made the candidate. For "scaled", 0.004 becomes an expected scale of 250.
        const catalog_shapes::placement back = catalog_shapes::inverse(c.placement);
        const double size = describe_outline(maps[c.map].points, options.harmonics).size;
        EXPECT_NEAR(row.transform.scale, back.scale, 1e-12 * back.scale);
        // `std::remainder` folds the difference into -pi to pi, so two angles a full turn apart
        // count as equal.
        EXPECT_NEAR(std::remainder(row.transform.rotation - back.rotation, 2 * pi), 0, 1e-12);
        // The shift carries the candidate's position, so it is as exact as
        // that is large.
        const double reach = size + std::hypot(back.shift_x, back.shift_y);
        // For "moved" the inverse shift is (-35, 12), of length 37, so the tolerance is 1e-12
        // times 37 plus the outline's size.
        EXPECT_NEAR(row.transform.shift_x, back.shift_x, 1e-12 * reach);
        EXPECT_NEAR(row.transform.shift_y, back.shift_y, 1e-12 * reach);
        EXPECT_LE(row.rms_distance, 1e-9 * size);
    }
}

// Every candidate starts at vertex 13, and the four cases cover the combinations of reversed and
// mirrored. Tolerances here are wider than for the exact copies above, and the runner-up and both
// scores are checked too.
TEST(catalogue_match, recovers_a_known_transform_reversed_and_mirrored) {
    std::mt19937 random(3);
    const std::vector<outline> maps = blobs(random, 30);
    const struct {
        std::size_t map;
        catalog_shapes::placement placement;
        bool reversed;
    } cases[] = {{4, {2.5, 0.7, 100, -40, false}, false},
                 {9, {0.3, -2.9, -5, 7, false}, true},
                 {17, {1.7, 3.0, 0, 1e3, true}, false},
                 {23, {0.9, -1.0, 12, 12, true}, true}};
    std::vector<outline> candidates;
    for (const auto& c : cases)
        candidates.push_back({"", catalog_shapes::moved(maps[c.map].points, c.placement, 13, c.reversed)});
    match_options options;
    options.allow_mirror = true;
    const std::vector<match_row> rows = match_outlines(maps, candidates, options);
    ASSERT_EQ(rows.size(), candidates.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const auto& c = cases[j];
        const match_row& row = rows[j];
        const catalog_shapes::placement back = catalog_shapes::inverse(c.placement);
        EXPECT_EQ(row.candidate, j);
        ASSERT_EQ(row.map, c.map) << j;
        EXPECT_EQ(row.reversed, c.reversed) << j;
        EXPECT_EQ(row.mirrored, c.placement.mirrored) << j;
        EXPECT_NEAR(row.transform.scale, back.scale, 1e-6 * back.scale) << j;
        EXPECT_NEAR(std::remainder(row.transform.rotation - back.rotation, 2 * pi), 0, 1e-6) << j;
        // Rotation is reported in the half-open range (-pi, pi], which gives each angle a single
        // form. The placements at -2.9 and 3.0 radians lie close to its ends.
        EXPECT_GT(row.transform.rotation, -pi);
        EXPECT_LE(row.transform.rotation, pi);
        EXPECT_NEAR(row.transform.shift_x, back.shift_x, 1e-5) << j;
        EXPECT_NEAR(row.transform.shift_y, back.shift_y, 1e-5) << j;
        // The Fourier score of a similarity copy vanishes to rounding, while `score` is only held
        // to the resampling error below.
        EXPECT_NEAR(row.fourier_score, 0, 1e-12) << j;
        // The rings are resampled, so corners are cut by a sample spacing at most.
        EXPECT_LT(row.score, 1e-3) << j;
        EXPECT_LT(row.rms_distance, 5e-3) << j;  // the blobs are about 1 across
        // With 30 maps there is always another outline to name as runner-up, and it must be
        // strictly worse than the true source.
        EXPECT_NE(row.second_map, NO_MATCH);
        EXPECT_GT(row.second_score, row.score);
    }
}

TEST(catalogue_match, same_orientation_refuses_a_reversed_candidate_its_exact_fit) {
    std::mt19937 random(8);
    const std::vector<outline> maps = blobs(random, 10);
    // Map 2 has 52 vertices, so reversed from start 0 the copy visits 0, 51, 50 and so on down to
    // 1: the same curve run clockwise.
    const std::vector<outline> candidates = {
        {"", catalog_shapes::moved(maps[2].points, {1, 0.5, 0, 0, false}, 0, true)}};
    match_options options;
    options.any_orientation = false;
    options.shortlist = 0;
    const match_row row = match_outlines(maps, candidates, options)[0];
    EXPECT_FALSE(row.reversed);
    // Had reversal been allowed, this copy would score about 0, as in the test above. A score
    // clearly over 0 shows that the reversed fit was not used under another label. Which map wins
    // is left open.
    EXPECT_GT(row.fourier_score, 1e-3);
}

TEST(catalogue_match, rows_are_the_same_for_every_thread_count_and_through_the_index) {
    std::mt19937 random(21);
    const std::vector<outline> maps = blobs(random, 60);
    std::vector<outline> candidates;
    // Noise keeps the scores away from zero, so the bitwise comparisons below work on full
    // mantissas and would show a change in the order of summation.
    std::normal_distribution<double> noise(0, 0.03);
    for (int k = 0; k < 50; ++k) {
        // Rotations run from 0 to 4.9 radians, past pi, and even-numbered candidates are reversed,
        // so both directions and the wrap of the angle are exercised.
        auto points = catalog_shapes::moved(maps[static_cast<std::size_t>(k)].points, {1.3, 0.1 * k, 1, 2, false}, 5, k % 2 == 0);
        for (auto& p : points) {
            p.x += noise(random);
            p.y += noise(random);
        }
        candidates.push_back({"", points});
    }
    match_options options;
    options.threads = 1;
    const std::vector<match_row> one = match_outlines(maps, candidates, options);
    options.threads = 3;
    const std::vector<match_row> three = match_outlines(maps, candidates, options);
    // `threads` is still 3 here, so this run differs from `one` in both thread count and index,
    // and from `three` in the index alone.
    options.index_above = 0;
    const std::vector<match_row> indexed = match_outlines(maps, candidates, options);
    ASSERT_EQ(one.size(), three.size());
    ASSERT_EQ(one.size(), indexed.size());
    for (std::size_t j = 0; j < one.size(); ++j) {
        // The index changes which map outlines are visited, never a row.
        EXPECT_EQ(one[j].map, indexed[j].map);
        EXPECT_EQ(one[j].second_map, indexed[j].second_map);
        EXPECT_EQ(one[j].reversed, indexed[j].reversed);
        EXPECT_EQ(one[j].mirrored, indexed[j].mirrored);
        // Comparing bytes is stricter than `==`: 0.0 and -0.0 count as different.
        EXPECT_EQ(std::memcmp(&one[j].score, &indexed[j].score, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&one[j].second_score, &indexed[j].second_score, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&one[j].fourier_score, &indexed[j].fourier_score, sizeof(double)), 0);
        // The whole object is compared, so a field that brings padding into `similarity_transform`
        // would make this depend on unspecified bytes.
        EXPECT_EQ(std::memcmp(&one[j].transform, &indexed[j].transform, sizeof(similarity_transform)), 0);
        EXPECT_EQ(std::memcmp(&one[j].rms_distance, &indexed[j].rms_distance, sizeof(double)), 0);
        EXPECT_EQ(one[j].map, three[j].map);
        EXPECT_EQ(one[j].second_map, three[j].second_map);
        // Bit for bit, NaN included.
        EXPECT_EQ(std::memcmp(&one[j].score, &three[j].score, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&one[j].transform, &three[j].transform, sizeof(similarity_transform)), 0);
        EXPECT_EQ(std::memcmp(&one[j].rms_distance, &three[j].rms_distance, sizeof(double)), 0);
    }
}

TEST(catalogue_match, degenerate_outlines_are_never_matched) {
    std::mt19937 random(4);
    std::vector<outline> maps = blobs(random, 5);
    // Three coincident points have no length and no area. Placed at the front, the outline takes
    // index 0 and moves every blob up by one.
    maps.insert(maps.begin(), outline{"point", {{1, 1}, {1, 1}, {1, 1}}});
    const std::vector<outline> candidates = {{"empty", {}},
                                             {"segment", {{0, 0}, {3, 4}}},
                                             {"good", maps[3].points}};
    std::size_t calls = 0;
    map_catalogue catalogue(16);
    // Degenerate outlines are added too, because rows name maps by position: the good candidate, a
    // copy of `maps[3]`, must come back as 3 and not as 2.
    for (const outline& m : maps) catalogue.add(m.points);
    std::vector<shape_descriptor> described;
    for (const outline& c : candidates) described.push_back(describe_outline(c.points, 16));
    // Progress is expected once per candidate, including the two that cannot be matched. `calls`
    // is a plain counter, so the callback must not run on two threads at once.
    const std::vector<match_row> rows =
        match_described(catalogue, described, match_options{}, [&](std::size_t done, std::size_t total) {
            ++calls;
            EXPECT_LE(done, total);
            EXPECT_EQ(total, 3u);
        });
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(rows[0].map, NO_MATCH);
    // NaN compares unequal even to itself, so the missing score has to be tested with `isnan`.
    EXPECT_TRUE(std::isnan(rows[0].score));
    EXPECT_EQ(rows[1].map, NO_MATCH);
    EXPECT_EQ(rows[2].map, 3u);
    // Index 0 is the point outline, which must not turn up as a runner-up either.
    EXPECT_NE(rows[2].second_map, 0u);
}

TEST(catalogue_match, no_map_under_the_limit_is_no_match_and_the_runner_up_is_kept_over_it) {
    std::mt19937 random(6);
    const std::vector<outline> maps = blobs(random, 5);
    // The first candidate is unrelated to the maps and should exceed the limit; the second copies
    // map 1 vertex for vertex and should fall far below it.
    const std::vector<outline> candidates = {{"", catalog_shapes::random_blob(random)}, {"", maps[1].points}};
    const std::vector<match_row> unlimited = match_outlines(maps, candidates, match_options{});
    // Both assignment modes must apply the limit alike, so the same expectations run for each.
    for (const assign_mode assign : {assign_mode::best, assign_mode::one_to_one}) {
        SCOPED_TRACE(assign == assign_mode::best ? "best" : "one-to-one");
        match_options options;
        options.max_score = 1e-6;
        options.assign = assign;
        const std::vector<match_row> rows = match_outlines(maps, candidates, options);
        EXPECT_EQ(rows[0].map, NO_MATCH);
        EXPECT_EQ(rows[0].second_map, NO_MATCH) << "an unmatched row names no runner-up";
        EXPECT_EQ(rows[1].map, 1u);
        // The limit takes the match away from a candidate, never the
        // runner-up from a confident one.
        EXPECT_EQ(rows[1].second_map, unlimited[1].second_map);
        // Without this the comparison above would also pass if both runs had found no runner-up.
        EXPECT_NE(rows[1].second_map, NO_MATCH);
        EXPECT_EQ(rows[1].second_score, unlimited[1].second_score);
        // Confirms that the runner-up really lies over the limit, so keeping it is a meaningful
        // result.
        EXPECT_GE(rows[1].second_score, options.max_score);
    }
}

TEST(catalogue_match, one_to_one_gives_each_map_outline_once) {
    std::mt19937 random(9);
    const std::vector<outline> maps = blobs(random, 6);
    // Two copies of map 2 compete for it; the closer one keeps it.
    auto near = catalog_shapes::moved(maps[2].points, {1, 0, 0, 0, false}, 0, false);
    auto far = near;
    std::normal_distribution<double> noise(0, 0.05);
    for (auto& p : far) {
        p.x += noise(random);
        p.y += noise(random);
    }
    // The noisy copy comes first, so handing out maps in candidate order would give it map 2 and
    // fail. It may end up with another map or with none; only map 2 is ruled out.
    const std::vector<outline> candidates = {{"", far}, {"", near}};
    match_options options;
    options.assign = assign_mode::one_to_one;
    const std::vector<match_row> rows = match_outlines(maps, candidates, options);
    EXPECT_EQ(rows[1].map, 2u);
    EXPECT_NE(rows[0].map, 2u);
}

// The glyph outlines kept with the tools' tests: count, then per outline its
// point count and points.
std::vector<outline> read_glyphs() {
    std::ifstream in(std::string(FDMATCH_FIXTURES) + "/tools/outlines/glyph_outlines.txt");
    // Stays 0 if the file cannot be opened, which returns an empty list; the glyph test then stops
    // at its size check.
    std::size_t count = 0;
    in >> count;
    std::vector<outline> out;
    for (std::size_t j = 0; j < count && in; ++j) {
        std::size_t n = 0;
        in >> n;
        outline o{std::to_string(j), {}};
        for (std::size_t k = 0; k < n; ++k) {
            point2 p{};
            in >> p.x >> p.y;
            o.points.push_back(p);
        }
        out.push_back(o);
    }
    return out;
}

// Re-traced through `vertices` points at jittered arc lengths from a random
// start, each moved by gaussian noise of `noise` times the outline's size.
std::vector<point2> degraded(const std::vector<point2>& ring, std::mt19937& random, int vertices,
                             double noise) {
    // The ring must not be empty, since `front()` is read at once. A ring that already repeats its
    // first point at the end is left alone, so no zero-length closing edge is added.
    std::vector<point2> closed = ring;
    if (closed.front().x != closed.back().x || closed.front().y != closed.back().y) closed.push_back(closed.front());
    // `at[j]` is the arc length from the first point to `closed[j]`. A unit square gives 0, 1, 2,
    // 3, 4, and the last entry is the perimeter.
    std::vector<double> at(1, 0);
    double cx = 0, cy = 0;
    // Starting at 1 counts the repeated first point once, as the last entry, so the centre is the
    // plain mean of the distinct vertices.
    for (std::size_t j = 1; j < closed.size(); ++j) {
        at.push_back(at.back() + std::hypot(closed[j].x - closed[j - 1].x, closed[j].y - closed[j - 1].y));
        cx += closed[j].x;
        cy += closed[j].y;
    }
    cx /= static_cast<double>(closed.size() - 1);
    cy /= static_cast<double>(closed.size() - 1);
    // Size is the mean distance of the vertices from their centre, about 0.707 for a unit square;
    // noise 0.02 then moves each coordinate with a standard deviation of about 0.014.
    double size = 0;
    for (std::size_t j = 1; j < closed.size(); ++j) size += std::hypot(closed[j].x - cx, closed[j].y - cy);
    size /= static_cast<double>(closed.size() - 1);
    const double length = at.back();
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, noise * size);
    const double start = unit(random) * length;
    std::vector<point2> out;
    std::size_t edge = 0;
    for (int v = 0; v < vertices; ++v) {
        // Jitter is at most 0.4 of a step either way, so neighbouring samples stay at least 0.2 of
        // a step apart and keep their order. `fmod` keeps the sign of its argument, so the added
        // `length` is needed when v = 0 falls just before a start near 0.
        const double t = std::fmod(start + (v + 0.8 * unit(random) - 0.4) * length / vertices + length, length);
        // The search restarts for each sample because `t` wraps to 0 partway round. It stops at
        // the last edge, so `edge + 1` stays a valid index. On the unit square t = 2.5 gives edge
        // 2, and `along` is then 0.5.
        edge = 0;
        while (edge + 2 < at.size() && at[edge + 1] <= t) ++edge;
        // The floor on the divisor avoids 0 / 0 on an edge of no length.
        const double along = (t - at[edge]) / std::max(1e-300, at[edge + 1] - at[edge]);
        // Braced initialisers are evaluated left to right, so the x noise is drawn before the y
        // noise and the sequence is reproducible.
        out.push_back({closed[edge].x + along * (closed[edge + 1].x - closed[edge].x) + normal(random),
                       closed[edge].y + along * (closed[edge + 1].y - closed[edge].y) + normal(random)});
    }
    return out;
}

TEST(catalogue_match, names_the_source_glyph_of_moved_and_disturbed_outlines) {
    const std::vector<outline> glyphs = read_glyphs();
    ASSERT_GE(glyphs.size(), 40u) << "the glyph fixture is truncated";
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    // The last level has no noise but only 25 vertices, so its difficulty lies in corners cut by
    // coarse sampling.
    const struct {
        int vertices;
        double noise;
    } levels[] = {{200, 0.0}, {200, 0.02}, {300, 0.05}, {25, 0.0}};
    for (const auto& level : levels) {
        std::vector<outline> candidates;
        std::vector<std::size_t> truth;
        for (int copy = 0; copy < 2; ++copy)
            for (std::size_t g = 0; g < glyphs.size(); ++g) {
                // Scale runs from 0.3 to 3, rotation covers a full turn and shifts reach 1000.
                // Mirroring stays off, as the match below uses default options. Braces also fix
                // the order of these draws.
                const catalog_shapes::placement p{0.3 + 2.7 * unit(random), 2 * pi * unit(random),
                                                  1000 * unit(random), 1000 * unit(random), false};
                const auto moved = catalog_shapes::moved(glyphs[g].points, p, 0, unit(random) < 0.5);
                // Degrading after the move makes the noise proportional to the placed outline's
                // size, so a level is equally hard at every scale. The random start comes from
                // here too, which is why `moved` gets start 0.
                candidates.push_back({"", degraded(moved, random, level.vertices, level.noise)});
                // Pushed in step with `candidates`, so `truth[j]` belongs to row j. Each glyph
                // appears twice, and both copies must name it, which a one-to-one assignment could
                // not do.
                truth.push_back(g);
            }
        const std::vector<match_row> rows = match_outlines(glyphs, candidates, match_options{});
        std::size_t right = 0;
        for (std::size_t j = 0; j < rows.size(); ++j) right += rows[j].map == truth[j];
        // One expectation per level: a single wrong glyph fails it, and the two counts show how
        // many were missed.
        EXPECT_EQ(right, rows.size()) << level.vertices << " vertices, noise " << level.noise;
    }
}

}  // namespace
