// Pair matching on harmonics laid out by hand: the closed-form start, the
// refinement that replaces the parameters, the score and the pass report.
#include "matching/pair_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "matching/match_pass.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "polygon/polygon_store.h"

using namespace fdmatch;

namespace {

// Feeds hand-made Fourier coefficients straight to the pair matcher, so that the right scale,
// rotation and phase are known beforehand. One helper fills an outline from a seed, another
// derives a map outline from a candidate by a chosen transform, and the rest read the fitted
// parameters back out of the captured console text. The fixture owns the lists and the workspace.
// Tests first write harmonics, then set the list sizes, then score either a whole pass or a single
// pair.
constexpr int HARMONICS = 128;

// Decaying, irregular harmonics of a plausible outline.
void fill_outline(harmonic_type& h, double seed) {
    for (int k = 0; k < HARMONICS; ++k) {
        // Dividing by the square of the harmonic number lets the low harmonics dominate: the first
        // keeps its full size, the tenth a hundredth of it.
        const double fall = 1.0 / ((k + 1) * (k + 1));
        h.a[k] = 40 * fall * std::cos(seed * (k + 1) + 0.3);
        h.b[k] = 35 * fall * std::sin(seed * (k + 2) + 1.1);
        h.c[k] = 30 * fall * std::cos(seed * (k + 3) + 2.0);
        h.d[k] = 45 * fall * std::sin(seed * (k + 1) + 0.7);
    }
    h.a0 = 100 * seed;
    h.c0 = -50 * seed;
}

// The map harmonics the model makes of `can`: s R(θ) H R(nδ) per harmonic n.
void transform(const harmonic_type& can, harmonic_type& map, double s, double theta, double delta) {
    const double C = std::cos(theta), S = std::sin(theta);
    for (int k = 0; k < HARMONICS; ++k) {
        // Harmonic n = k + 1 turns by n times the phase shift: with delta = 0.25, the fourth turns
        // by 1 radian.
        const double Cn = std::cos((k + 1) * delta), Sn = std::sin((k + 1) * delta);
        // The phase is applied first, into locals, and the rotation and scale afterwards. All four
        // values are needed from the candidate before the rotation mixes x with y.
        const double a = can.a[k] * Cn + can.b[k] * Sn, b = can.b[k] * Cn - can.a[k] * Sn;
        const double c = can.c[k] * Cn + can.d[k] * Sn, d = can.d[k] * Cn - can.c[k] * Sn;
        map.a[k] = s * (C * a - S * c);
        map.b[k] = s * (C * b - S * d);
        map.c[k] = s * (S * a + C * c);
        map.d[k] = s * (S * b + C * d);
    }
    // The means are shifted separately from the shape. Candidate minus map then gives -7 in x and
    // 3 in y, the differences the trace is expected to print.
    map.a0 = can.a0 + 7;
    map.c0 = can.c0 - 3;
}

struct parameters {
    double scale, theta, phase;
};

// The values of every console line that starts with `label`.
std::vector<parameters> parameter_lines(const std::string& console_text, const std::string& label) {
    std::vector<parameters> found;
    std::istringstream lines(console_text);
    std::string line;
    const std::string format = label + " values scale = %lf theta=%lf phaseshift=%lf";
    while (std::getline(lines, line)) {
        parameters p;
        // The label has to stand at the start of the line and be followed by "values scale", which
        // leaves out the "updated values ina scale" line of each round. A line that does not yield
        // all three numbers is skipped too.
        if (line.rfind(label + " values scale", 0) == 0 &&
            std::sscanf(line.c_str(), format.c_str(), &p.scale, &p.theta, &p.phase) == 3)
            found.push_back(p);
    }
    return found;
}

std::string last_line(const std::string& text) {
    const std::size_t end = text.find_last_of('\n');
    // Expects text that ends in a newline. If there is only one line, the search returns npos, and
    // start + 1 wraps to 0, the beginning of the text.
    const std::size_t start = text.find_last_of('\n', end - 1);
    return text.substr(start + 1, end - start - 1);
}

class pair_matching : public ::testing::Test {
protected:
    void set_lists(int candidates, int maps) {
        can_polygons.num_poly = candidates;
        map_polygons.num_poly = maps;
        // Harmonics written by hand do not set the count, so it is set here as if the polygons had
        // been through the harmonic stage.
        for (int i = 0; i < candidates; ++i) can_polygons.list[i].harmonic_count = HARMONICS;
        for (int j = 0; j < maps; ++j) map_polygons.list[j].harmonic_count = HARMONICS;
    }
    // The classic scoring of the lists as they stand.
    pass_result pass(trace_writer* trace = nullptr) {
        return score_pairs(can_polygons, map_polygons, classic_pair_fit(), *ws, trace);
    }
    // Matches one pair without the pass around it, so the trace ends with the pair's own score and
    // has no line for the best pair.
    pair_score first_pair(trace_writer* trace) {
        return match_pair(can_polygons.list[0], 0, map_polygons.list[0], 0, *ws, trace);
    }

    std::unique_ptr<polylist_type> can_list = std::make_unique<polylist_type>();
    std::unique_ptr<polylist_type> map_list = std::make_unique<polylist_type>();
    // These references are declared after the pointers they are bound to, since members are
    // initialised in order of declaration.
    polylist_type& can_polygons = *can_list;
    polylist_type& map_polygons = *map_list;
    std::unique_ptr<workspace> ws = std::make_unique<workspace>();
};

TEST_F(pair_matching, identical_harmonics_fit_scale_one_without_rotation_or_phase) {
    fill_outline(can_polygons.list[0].harmonic, 0.37);
    map_polygons.list[0].harmonic = can_polygons.list[0].harmonic;
    set_lists(1, 1);
    console_capture out;
    const pass_result report = pass(out.trace());
    const std::string text = out.text();

    const std::vector<parameters> initial = parameter_lines(text, "initial");
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_NEAR(initial[0].scale, 1.0, 1e-9);
    EXPECT_NEAR(initial[0].theta, 0.0, 1e-9);
    EXPECT_NEAR(initial[0].phase, 0.0, 1e-9);
    // The score is a squared error, so deviations of about 1e-10 already give 1e-20; the limit is
    // far tighter than the 1e-9 allowed for the parameters.
    EXPECT_LT(report.pairs[0][0].score, 1e-20);
    EXPECT_EQ(report.best_cand, 0);
    EXPECT_EQ(report.best_map, 0);
    EXPECT_EQ(report.best_score, report.pairs[0][0].score);
    EXPECT_EQ(last_line(text), "min mean squared error is cand obj0 and map obj0 at 0.000000");
}

// The solve yields the parameters themselves: for data the model fits
// exactly that is the current scale with rotation and phase 0, which is what
// the refinement rounds print.
TEST_F(pair_matching, closed_form_start_recovers_a_known_transform_and_the_solve_replaces_it) {
    const double s = 2.5, theta = 0.4, delta = 0.25;
    fill_outline(can_polygons.list[0].harmonic, 0.61);
    transform(can_polygons.list[0].harmonic, map_polygons.list[0].harmonic, s, theta, delta);
    set_lists(1, 1);
    console_capture out;
    first_pair(out.trace());
    const std::string text = out.text();

    const std::vector<parameters> initial = parameter_lines(text, "initial");
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_NEAR(initial[0].scale, s, 1e-6);
    EXPECT_NEAR(initial[0].theta, theta, 1e-6);
    EXPECT_NEAR(initial[0].phase, delta, 1e-6);

    const std::vector<parameters> updated = parameter_lines(text, "updated");
    // One line for each refinement round; the start and the final adjustment carry labels of their
    // own.
    ASSERT_EQ(updated.size(), static_cast<std::size_t>(REFINE_ITERATIONS));
    EXPECT_NEAR(updated[0].scale, s, 1e-6);
    EXPECT_NE(text.find("updated values scale = 2.500000 theta=0.000000 phaseshift=0.000000\n"),
              std::string::npos);

    const std::vector<parameters> adjusted = parameter_lines(text, "adjusted");
    ASSERT_EQ(adjusted.size(), 1u);
    // Exact equality holds although the fit is approximate: the adjusted line repeats the last
    // round's parameters in the same printed precision.
    EXPECT_EQ(adjusted[0].scale, updated.back().scale);
    EXPECT_EQ(adjusted[0].theta, updated.back().theta);
    EXPECT_EQ(adjusted[0].phase, updated.back().phase);
    // Both "dx" lines carry that label; the second holds the y difference.
    EXPECT_NE(text.find("\ndx=-7.000000\ndx=3.000000\n\n"), std::string::npos);
}

TEST_F(pair_matching, a_pair_prints_its_lines_in_order) {
    fill_outline(can_polygons.list[0].harmonic, 0.2);
    fill_outline(map_polygons.list[0].harmonic, 0.9);
    set_lists(1, 1);
    console_capture out;
    first_pair(out.trace());
    std::istringstream lines(out.text());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // 4 lines of means, the start, 16 rounds of 45 lines, adjusted, score.
    ASSERT_EQ(all.size(), 4u + 1u + 16u * 45u + 1u + 1u);
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(all[3], "");
    EXPECT_EQ(all[5].rfind("updated values ina scale = ", 0), 0u);
    EXPECT_EQ(all[6].rfind("cos teta0=", 0), 0u);
    EXPECT_EQ(all[7].rfind("b[0][0]=", 0), 0u);
    EXPECT_EQ(all[8].rfind("a[0][0]=", 0), 0u);
    EXPECT_EQ(all[9], "cnt = 128");
    EXPECT_EQ(all[49].rfind("updated values scale = ", 0), 0u);
    EXPECT_EQ(all[all.size() - 1].rfind("mean squared error for cand obj0 and map obj0 is ", 0), 0u);
}

TEST_F(pair_matching, ties_go_to_the_pair_met_first) {
    fill_outline(can_polygons.list[0].harmonic, 0.5);
    can_polygons.list[1].harmonic = can_polygons.list[0].harmonic;
    fill_outline(map_polygons.list[0].harmonic, 0.8);
    map_polygons.list[1].harmonic = map_polygons.list[0].harmonic;
    set_lists(2, 2);
    const pass_result report = pass();
    // Shows that the tie is real. With two equal candidates and two equal maps all four pairs have
    // the same inputs, so only the order of visiting can decide.
    EXPECT_EQ(report.pairs[0][0].score, report.pairs[1][1].score);
    EXPECT_EQ(report.best_cand, 0);
    EXPECT_EQ(report.best_map, 0);
}

TEST_F(pair_matching, a_nan_score_never_wins) {
    harmonic_type& broken = can_polygons.list[0].harmonic;
    fill_outline(broken, 0.5);
    // One NaN coefficient in every harmonic makes the whole sum NaN.
    for (int k = 0; k < HARMONICS; ++k) broken.a[k] = std::nan("");
    fill_outline(can_polygons.list[1].harmonic, 0.3);
    fill_outline(map_polygons.list[0].harmonic, 0.3);
    set_lists(2, 1);
    const pass_result report = pass();
    // The NaN is kept in the pair's own result; it is only barred from becoming the best.
    EXPECT_TRUE(std::isnan(report.pairs[0][0].score));
    // Candidate 1 has the same harmonics as the map and is met after the NaN pair, so a NaN taken
    // as the best so far would show here: every later comparison with it would be false.
    EXPECT_EQ(report.best_cand, 1);
    EXPECT_EQ(report.best_map, 0);
}

// A pass that finds no pair below 1e41 must not name a pair, nor one of an
// earlier pass.
TEST_F(pair_matching, a_pass_without_a_scoring_pair_names_no_pair) {
    fill_outline(can_polygons.list[0].harmonic, 0.3);
    fill_outline(map_polygons.list[0].harmonic, 0.3);
    set_lists(1, 1);
    // A successful pass on the same workspace comes first, so that a winner left over from it
    // would be noticed below.
    ASSERT_EQ(pass().best_cand, 0);

    for (int k = 0; k < HARMONICS; ++k) can_polygons.list[0].harmonic.b[k] = std::nan("");
    console_capture out;
    const pass_result report = pass(out.trace());
    char expected[512];
    // 1e41 is the starting value of the best score, printed unchanged when no pair beats it. In
    // %lf form it takes 42 digits before the point, well within the buffer.
    std::snprintf(expected, sizeof expected, "min mean squared error is cand obj-1 and map obj-1 at %lf", 1e41);
    EXPECT_EQ(last_line(out.text()), expected);
    EXPECT_EQ(report.best_cand, -1);

    // With no candidates there is not a single pair to score, and the result has to be the same as
    // when every score is NaN.
    set_lists(0, 1);
    EXPECT_EQ(pass().best_map, -1);
}

}  // namespace

// Pairs fitted side by side, one to four, in the widest lanes the build
// runs (plain doubles in the portable build): each lane's score and every line it shows are what the pair gives
// alone, a lane whose sums turn NaN (it falls back to the stored matrix)
// and one whose map is all zeros among them.
TEST_F(pair_matching, side_by_side_pairs_score_and_print_what_each_pair_gives_alone) {
    fill_outline(can_polygons.list[0].harmonic, 0.45);
    // Seed 0.45 is the candidate's own, so lane 0 holds a perfect match. The maps in the other
    // lanes are altered below, so that each lane is a different case.
    const double seeds[PAIR_LANES] = {0.45, 0.7, 1.3, 0.2};
    for (int j = 0; j < PAIR_LANES; ++j) fill_outline(map_polygons.list[j].harmonic, seeds[j]);
    // Replaces the outline just filled from seed 0.7 with a scaled, turned and shifted copy of the
    // candidate.
    transform(can_polygons.list[0].harmonic, map_polygons.list[1].harmonic, 1.6, 0.4, -0.2);
    // A single NaN in one harmonic is enough to spoil this lane's sums; its neighbours must not be
    // affected.
    map_polygons.list[2].harmonic.c[40] = std::nan("");
    for (int k = 0; k < HARMONICS; ++k) {
        harmonic_type& zero = map_polygons.list[3].harmonic;
        zero.a[k] = zero.b[k] = zero.c[k] = zero.d[k] = 0.0;
    }
    set_lists(1, PAIR_LANES);
    std::string alone_text[PAIR_LANES];
    pair_score alone[PAIR_LANES];
    for (int j = 0; j < PAIR_LANES; ++j) {
        console_capture out;
        // The map's index j is passed along because it appears in the printed lines, which have to
        // equal those of lane j.
        alone[j] = match_pair(can_polygons.list[0], 0, map_polygons.list[j], j, *ws, out.trace());
        alone_text[j] = out.text();
    }
    // Part-filled groups are tried as well: with two lanes, for instance, only the first two
    // results are compared.
    for (int lanes = 1; lanes <= PAIR_LANES; ++lanes) {
        SCOPED_TRACE(::testing::Message() << lanes << " lanes");
        console_capture out[PAIR_LANES];
        trace_writer* traces[PAIR_LANES];
        const poly_type* maps[PAIR_LANES];
        for (int lane = 0; lane < PAIR_LANES; ++lane) {
            // Each lane writes to a capture of its own, so lines that the matcher produces for
            // several pairs at once can still be compared pair by pair.
            traces[lane] = out[lane].trace();
            maps[lane] = &map_polygons.list[lane];
        }
        pair_score together[PAIR_LANES];
        match_pairs_side_by_side(can_polygons.list[0], 0, maps, 0, lanes, *ws, traces, together);
        for (int lane = 0; lane < lanes; ++lane) {
            SCOPED_TRACE(::testing::Message() << "lane " << lane);
            // Compared by bits because a NaN is unequal to itself, so EXPECT_EQ would fail on the
            // NaN lane even when both ways agree; it would also accept 0.0 for -0.0.
            EXPECT_TRUE(same_bits(together[lane].score, alone[lane].score));
            EXPECT_TRUE(same_bits(together[lane].scale, alone[lane].scale));
            EXPECT_TRUE(same_bits(together[lane].rotation, alone[lane].rotation));
            EXPECT_TRUE(same_bits(together[lane].phase_shift, alone[lane].phase_shift));
            EXPECT_EQ(out[lane].text(), alone_text[lane]);
        }
    }
}
