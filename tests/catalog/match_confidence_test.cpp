/*
 * Checks the confidence a match row carries: that it is a probability, does not rise as the
 * evidence worsens, and comes out the same however it is reached. The early tests feed hand-made
 * features, shortlists and rows straight to the scoring functions. The later ones draw maps and
 * candidates from fixed seeds, run them through the shortlist search or the whole matcher, and
 * compare confidences between code paths, thread counts and options, often bit for bit. Candidates
 * are built copies first and strangers after, and one test tells the two apart by row number
 * alone.
 */
#include "catalog/match_confidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"
#include "conflation_scene.h"
#include "fdmatch/match.h"

namespace {

using fdmatch::confidence_features;
using fdmatch::confidence_model;

// The two sweeps over hand-made features cover just the models listed here, so a new model has to
// be added by hand to be tested by them.
constexpr confidence_model models[] = {confidence_model::shape, confidence_model::fourier,
                                       confidence_model::same_frame};

// Inputs at and beyond the ends of every feature's range: a probability
// comes out of each.
TEST(match_confidence, is_a_probability_for_inputs_at_and_beyond_every_bound) {
    // Every feature takes each of these eight values while the others all sit at each of the
    // eight, 64 settings per feature. Values of 1e300 in both signs would bring out a sum that
    // overflows or cancels into NaN.
    const double extremes[] = {-1e300, -30, -1, 0, 0.5, 1, 30, 1e300};
    for (confidence_model model : models)
        for (std::size_t i = 0; i < fdmatch::CONFIDENCE_FEATURES; ++i)
            for (double low : extremes)
                for (double value : extremes) {
                    confidence_features f;
                    f.fill(low);
                    f[i] = value;
                    const double p = fdmatch::confidence_of(f, model);
                    // NaN fails both comparisons, so this refuses it along with values outside the
                    // range.
                    EXPECT_TRUE(p >= 0 && p <= 1) << "feature " << i << " = " << value << ": " << p;
                }
}

// A worse score, or a runner-up nearer to it, never makes an answer more
// likely, whatever the other features say.
TEST(match_confidence, never_rises_as_the_answer_fits_worse_or_draws_level_with_the_runner_up) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (confidence_model model : models)
        for (int trial = 0; trial < 200; ++trial) {
            confidence_features f;
            // The declaration above sets no values, so slots 0 to 10 are each drawn here, over a
            // range of their own: slot 0 from -14 to 1, slot 6 from 0 to 1. A feature added past
            // slot 10 needs its own line.
            f[0] = -14 + 15 * unit(random);
            f[1] = -10 + 10 * unit(random);
            f[2] = -10 + 10 * unit(random);
            f[3] = -14 + 14 * unit(random);
            f[4] = -14 + 14 * unit(random);
            f[5] = 1 + 10 * unit(random);
            f[6] = unit(random);
            f[7] = -14 + 15 * unit(random);
            f[8] = -14 + 14 * unit(random);
            f[9] = -14 + 15 * unit(random);
            f[10] = -14 + 14 * unit(random);
            // Score, ratio, residual, close fit worse; overlap, separation
            // from the runner-up less.
            const std::pair<std::size_t, double> worse_by[] = {{0, 0.5}, {1, 0.5}, {7, 0.5}, {9, 0.5}, {6, -0.1}, {8, -0.5}};
            // One feature moves at a time, each from the same f. Slots 2, 3, 4, 5 and 10 are not
            // stepped, so nothing is asked of their direction. A step may leave the drawn range:
            // an overlap of 0.05 becomes -0.05.
            for (const auto& [feature, step] : worse_by) {
                confidence_features worse = f;
                worse[feature] += step;
                // Equality is allowed because a model may give a feature no weight, and then the
                // step changes nothing.
                EXPECT_LE(fdmatch::confidence_of(worse, model), fdmatch::confidence_of(f, model))
                    << "feature " << feature << ", trial " << trial;
            }
        }
}

// The model is told from the shortlist alone, so a row made from a saved
// shortlist gets the confidence its match would have given.
TEST(match_confidence, the_model_is_told_by_the_shortlist_it_reads) {
    // NaN equals nothing, itself included, so a same-frame entry cannot be told by comparing its
    // two scores for equality.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto entry = [](double score, double fourier) {
        fdmatch::shortlist_entry e;
        e.score = score;
        e.fourier_score = fourier;
        return e;
    };
    // The cases differ in how the two scores relate: 0.01 beside 0.002 means the shape model,
    // 0.002 beside 0.002 the Fourier one, and NaN for the Fourier score the same-frame one. An
    // empty list has no score to go by and is expected to give the shape model.
    const struct {
        const char* name;
        fdmatch::shortlist entries;
        confidence_model model;
    } cases[] = {
        {"re-ranked", {entry(0.01, 0.002), entry(0.2, 0.05)}, confidence_model::shape},
        {"one entry re-ranked", {entry(0.01, 0.002)}, confidence_model::shape},
        {"Fourier only", {entry(0.002, 0.002), entry(0.05, 0.05)}, confidence_model::fourier},
        {"same frame", {entry(0.3, nan), entry(2.5, nan)}, confidence_model::same_frame},
        {"empty", {}, confidence_model::shape},
    };
    for (const auto& c : cases) EXPECT_EQ(fdmatch::model_of(c.entries), c.model) << c.name;
}

// How closely most of a candidate lies on its answer, and its longest
// straight stretch: an exact copy lies on it, one with an arc cut away
// still lies on it for the most part, a wrong scale does not.
TEST(match_confidence, most_of_a_cut_copy_lies_on_its_map_outline_and_its_chord_stands_out) {
    std::mt19937 random(5);
    const std::vector<fdmatch::point2> map = catalog_shapes::random_blob(random, 90);
    const catalog_shapes::placement m{2.5, 0.7, 40, -3, false};
    const std::vector<fdmatch::point2> copy = catalog_shapes::moved(map, m, 0, false);
    // Keeps the first 60 of 90 vertices. Closing the ring joins the last kept vertex straight to
    // the first, and that chord is the long stretch measured further down.
    const std::vector<fdmatch::point2> cut(copy.begin(), copy.begin() + 60);
    // The row's transform takes the candidate to the map, while m took the map to the copy, hence
    // the inverse.
    const catalog_shapes::placement back = catalog_shapes::inverse(m);
    fdmatch::match_row row;
    row.transform = {back.scale, back.rotation, back.shift_x, back.shift_y};
    fdmatch::match_row stretched = row;
    stretched.transform.scale *= 1.1;
    const fdmatch::shape_descriptor outline = fdmatch::describe_outline(map, 32);
    // The rows are held by reference, so row and stretched have to outlive this table; the
    // candidates are copied into it.
    const struct {
        const char* name;
        std::vector<fdmatch::point2> candidate;
        const fdmatch::match_row& row;
        double least_fit, most_fit;
    } cases[] = {
        {"the copy", copy, row, 0.0, 1e-9},
        // Its samples fall between the map outline's, off their chords.
        {"a third cut away", cut, row, 0.0, 2e-3},
        {"the copy at the wrong scale", copy, stretched, 0.01, 10.0},
    };
    // The ranges do not overlap where it matters: the wrong scale has to give at least 0.01, five
    // times the 0.002 allowed to the cut copy. The copy itself gets only rounding error.
    for (const auto& c : cases) {
        const double fit = fdmatch::close_fit(c.row, fdmatch::describe_outline(c.candidate, 32), outline);
        EXPECT_GE(fit, c.least_fit) << c.name;
        EXPECT_LE(fit, c.most_fit) << c.name;
    }
    const double whole = fdmatch::chord_share(fdmatch::describe_outline(copy, 32));
    const double chord = fdmatch::chord_share(fdmatch::describe_outline(cut, 32));
    EXPECT_GT(chord, 4 * whole);
    // Each side of the unit square is 1 out of a perimeter of 4, so the longest stretch is 0.25 of
    // it.
    EXPECT_DOUBLE_EQ(fdmatch::chord_share(fdmatch::describe_outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 32)), 0.25);
    // A default descriptor describes no outline, and the fit has to come out as NaN, not as a
    // number that could pass for a good one.
    EXPECT_TRUE(std::isnan(fdmatch::close_fit(row, fdmatch::shape_descriptor{}, outline)));
}

// The same seed and count give the same outlines again, so the tests that call blobs(3, 40) all
// work on one set of maps.
std::vector<fdmatch::outline> blobs(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::vector<fdmatch::outline> out;
    for (int i = 0; i < count; ++i) out.push_back({std::to_string(i), catalog_shapes::random_blob(random)});
    return out;
}

// Candidates: noisy moved copies of half the maps, and blobs of their own.
std::vector<fdmatch::outline> noisy_copies_and_strangers(const std::vector<fdmatch::outline>& maps) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 0.02);
    std::vector<fdmatch::outline> out;
    // Takes every second map, so copy r comes from map 2r: 40 maps give 20 copies, in rows 0 to
    // 19.
    for (std::size_t i = 0; i < maps.size(); i += 2) {
        std::vector<fdmatch::point2> ring =
            catalog_shapes::moved(maps[i].points, {2.5, 0.7, 40, -3, false}, 5, i % 4 == 0);
        // The noise is multiplied by the copy's scale of 2.5, so its deviation is 0.05 in the
        // copy's units and stays 0.02 in the map's.
        for (fdmatch::point2& p : ring) p = {p.x + 2.5 * noise(random), p.y + 2.5 * noise(random)};
        out.push_back({"copy", ring});
    }
    // Another seed than the maps', so these ten are not copies of them. They have to come last, as
    // rows 20 to 29.
    for (const fdmatch::outline& stranger : blobs(99, 10)) out.push_back(stranger);
    return out;
}

// Unlike ==, this holds for two NaNs with the same bits, which rows without a match need, and it
// tells 0.0 from -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct mode_case {
    const char* name;
    fdmatch::assign_mode assign;
    std::size_t shortlist;
};

// A model that gives the close fit no weight skips it; the confidence is
// then the literal one, over every feature, bit for bit.
TEST(match_confidence, is_the_model_over_every_feature_in_each_mode) {
    const std::vector<fdmatch::outline> maps = blobs(3, 40);
    const std::vector<fdmatch::outline> candidates = noisy_copies_and_strangers(maps);
    fdmatch::map_catalogue catalogue(32);
    for (const fdmatch::outline& m : maps) catalogue.add(m.points);
    std::vector<fdmatch::shape_descriptor> described;
    for (const fdmatch::outline& c : candidates) described.push_back(fdmatch::describe_outline(c.points, 32));
    for (std::size_t shortlist : {std::size_t{8}, std::size_t{0}}) {
        fdmatch::match_options options;
        options.shortlist = shortlist;
        const std::vector<fdmatch::shortlist> lists = fdmatch::search_shortlists(catalogue, described, options);
        // Every entry of a candidate's list is made into a row, not just the best, so the features
        // that compare an entry with its rivals are covered at each rank.
        for (std::size_t c = 0; c < described.size(); ++c)
            for (std::size_t j = 0; j < lists[c].size(); ++j) {
                const fdmatch::match_row row = fdmatch::row_of(c, lists[c], j, described[c], catalogue);
                const fdmatch::shape_descriptor outline = catalogue.outline_as_read(row.map);
                const double literal = fdmatch::confidence_of(
                    fdmatch::features_of(row, lists[c], j, described[c], outline), fdmatch::model_of(lists[c]));
                EXPECT_TRUE(same_bits(row.confidence, literal)) << "shortlist " << shortlist << ", candidate " << c << ", entry " << j;
            }
    }
}

TEST(match_confidence, rows_carry_the_same_confidence_at_every_thread_count_in_every_mode) {
    const std::vector<fdmatch::outline> maps = blobs(3, 40);
    const std::vector<fdmatch::outline> candidates = noisy_copies_and_strangers(maps);
    const mode_case cases[] = {{"best", fdmatch::assign_mode::best, 8},
                               {"one-to-one", fdmatch::assign_mode::one_to_one, 8},
                               {"Fourier only", fdmatch::assign_mode::best, 0}};
    for (const mode_case& c : cases) {
        fdmatch::match_options options;
        options.assign = c.assign;
        options.shortlist = c.shortlist;
        options.threads = 1;
        const std::vector<fdmatch::match_row> one = fdmatch::match_outlines(maps, candidates, options);
        // Thirty candidates do not divide evenly among seven threads, so the shares differ in size
        // there.
        for (unsigned threads : {2u, 7u}) {
            options.threads = threads;
            const std::vector<fdmatch::match_row> many = fdmatch::match_outlines(maps, candidates, options);
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t r = 0; r < one.size(); ++r)
                EXPECT_TRUE(same_bits(one[r].confidence, many[r].confidence))
                    << c.name << ", " << threads << " threads, row " << r;
        }
        for (const fdmatch::match_row& row : one) {
            if (row.map == fdmatch::NO_MATCH) {
                // A row without a match carries NaN and not 0, so code that sums or compares
                // confidences has to look at map first.
                EXPECT_TRUE(std::isnan(row.confidence)) << c.name << ", row " << row.candidate;
            } else {
                EXPECT_TRUE(row.confidence >= 0 && row.confidence <= 1) << c.name << ", row " << row.candidate;
            }
        }
    }
}

// The noisy copies are told with confidence, the strangers, in a
// catalogue of blobs much like them, are not all taken for right answers.
TEST(match_confidence, copies_are_trusted_more_than_strangers) {
    const std::vector<fdmatch::outline> maps = blobs(3, 40);
    const std::vector<fdmatch::outline> candidates = noisy_copies_and_strangers(maps);
    const std::vector<fdmatch::match_row> rows = fdmatch::match_outlines(maps, candidates, {});
    double copies = 0, strangers = 0;
    // The 20 here, the 2 * r and the divisor 10 below all repeat how the candidates were built;
    // change that helper and these have to follow.
    for (std::size_t r = 0; r < 20; ++r) {
        EXPECT_EQ(rows[r].map, 2 * r);
        copies += rows[r].confidence / 20;
    }
    // A stranger left without a match would add NaN and fail the comparison below, so this also
    // relies on every stranger getting some answer.
    for (std::size_t r = 20; r < rows.size(); ++r) strangers += rows[r].confidence / 10;
    EXPECT_GT(copies, 0.9);
    EXPECT_LT(strangers, 0.5);
}

TEST(match_confidence, a_least_confidence_leaves_the_rows_below_it_unmatched_and_the_rest_as_they_were) {
    const std::vector<fdmatch::outline> maps = blobs(3, 40);
    const std::vector<fdmatch::outline> candidates = noisy_copies_and_strangers(maps);
    for (fdmatch::assign_mode assign : {fdmatch::assign_mode::best, fdmatch::assign_mode::one_to_one}) {
        fdmatch::match_options options;
        options.assign = assign;
        const std::vector<fdmatch::match_row> all = fdmatch::match_outlines(maps, candidates, options);
        options.min_confidence = 0.5;
        const std::vector<fdmatch::match_row> kept = fdmatch::match_outlines(maps, candidates, options);
        std::size_t left = 0;
        for (std::size_t r = 0; r < all.size(); ++r) {
            // The limit is strict: a confidence of exactly 0.5 keeps its match. A row already
            // unmatched holds NaN, compares false and goes to the other branch, where the bitwise
            // check accepts it.
            if (all[r].confidence < 0.5) {
                ++left;
                EXPECT_EQ(kept[r].map, fdmatch::NO_MATCH) << "row " << r;
                EXPECT_EQ(kept[r].second_map, fdmatch::NO_MATCH) << "row " << r;
                EXPECT_TRUE(std::isnan(kept[r].confidence)) << "row " << r;
            } else {
                // In one-to-one mode this also means that a map given up by a dropped row is not
                // handed to another candidate.
                EXPECT_EQ(kept[r].map, all[r].map) << "row " << r;
                EXPECT_TRUE(same_bits(kept[r].confidence, all[r].confidence)) << "row " << r;
            }
        }
        EXPECT_GT(left, 0u) << "some stranger falls under the limit";
    }
}

// Same-frame: the survey of a block of footprints, some taken out of the
// map; a footprint's survey that has only neighbours in reach is not
// trusted as one that has itself.
TEST(match_confidence, same_frame_rows_trust_a_footprint_in_place_over_a_neighbour) {
    conflation_scene::scene_options o;
    o.rows = 6;
    o.columns = 6;
    o.kind = conflation_scene::footprints::distinctive;
    const conflation_scene::scene scene = conflation_scene::make_scene(o);
    std::vector<fdmatch::outline> maps;
    std::vector<std::size_t> new_index;
    for (std::size_t m = 0; m < scene.maps.size(); ++m) {
        // Must run before the push below, while maps.size() is still the index this outline is
        // about to take. Outlines 0 and 5 are left out, so 1 becomes 0, 4 becomes 3 and 6 becomes
        // 4.
        new_index.push_back(m % 5 == 0 ? fdmatch::NO_MATCH : maps.size());
        if (m % 5 != 0) maps.push_back(scene.maps[m]);
    }
    fdmatch::match_options options;
    options.same_frame = true;
    options.min_scale = fdmatch::SAME_FRAME_MIN_SCALE;
    options.max_scale = fdmatch::SAME_FRAME_MAX_SCALE;
    // The constant is in degrees and the option in radians.
    options.max_rotation = fdmatch::SAME_FRAME_MAX_ROTATION_DEGREES * catalog_shapes::pi / 180;
    options.threads = 1;
    const std::vector<fdmatch::match_row> rows = fdmatch::match_outlines(maps, scene.candidates, options);
    options.threads = 3;
    const std::vector<fdmatch::match_row> threaded = fdmatch::match_outlines(maps, scene.candidates, options);
    double least_in_place = 1, most_elsewhere = 0;
    for (std::size_t c = 0; c < rows.size(); ++c) {
        // Compared ahead of the skip below, so that unmatched rows have to agree between thread
        // counts too.
        EXPECT_TRUE(same_bits(rows[c].confidence, threaded[c].confidence)) << "candidate " << c;
        if (rows[c].map == fdmatch::NO_MATCH) continue;
        // A candidate has no right answer either because the scene gives it none or because its
        // map was taken out. NO_TRUTH has to be tested first, as it is no index into new_index.
        const std::size_t truth = scene.truth[c] == conflation_scene::NO_TRUTH ? fdmatch::NO_MATCH
                                                                               : new_index[scene.truth[c]];
        // Whatever such a candidate was matched to is a neighbour. One whose own map is present
        // but which got another counts on neither side.
        if (truth == fdmatch::NO_MATCH)
            most_elsewhere = std::max(most_elsewhere, rows[c].confidence);
        else if (rows[c].map == truth)
            least_in_place = std::min(least_in_place, rows[c].confidence);
    }
    // Asks for full separation, not a better average: the least confident right answer has to
    // stand above the most confident neighbour.
    EXPECT_GT(least_in_place, most_elsewhere);
}

}  // namespace
