// match, scores and svg at every magnitude a double holds: an outline in
// units of 1e-300 or of 1e300 is matched, scored and drawn as one in metres
// is, with every measure in the input's units; and a candidate that can't be
// described is named with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// The trapezoid (0,0) (3,0) (3,1) (0,2) in units of `unit`, moved by
// (dx, dy) units, as one polygon of polygon text.
std::string trapezoid_text(double unit, double dx, double dy) {
    const double corners[][2] = {{0, 0}, {3, 0}, {3, 1}, {0, 2}, {0, 0}};
    std::string text = "1\n5\n";
    for (const auto& p : corners) {
        char line[80];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", (p[0] + dx) * unit, (p[1] + dy) * unit);
        text += line;
    }
    return text;
}

// strtod, not stod: a distance of about 0 at 1e-300 is subnormal, which
// stod refuses as out of range.
double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

const double units[] = {1e-300, 1e-200, 1e-108, 1e-20, 1, 1e20, 1e103, 1e160, 1e200, 1e300};

TEST(extreme_coordinates, match_finds_a_moved_copy_with_the_move_in_the_input_units) {
    scratch_directory dir;
    for (double unit : units) {
        dir.write("map.txt", trapezoid_text(unit, 0, 0));
        dir.write("candidate.txt", trapezoid_text(unit, 0.5, 0.25));
        const run_result r = tools(dir, {"match", "map.txt", "candidate.txt"});
        ASSERT_EQ(r.exit_status, 0) << unit << r.err;
        EXPECT_EQ(r.err, "") << unit;
        const std::vector<std::string> rows = lines_of(r.out);
        ASSERT_EQ(rows.size(), 2u) << unit;
        const std::vector<std::string> f = split(rows[1], ',');
        ASSERT_EQ(f.size(), 16u) << unit << ": " << rows[1];
        EXPECT_EQ(f[1], "0") << unit;
        EXPECT_LT(real(f[2]), 1e-9) << unit;                 // score
        EXPECT_NEAR(real(f[5]), 1, 1e-9) << unit;            // scale
        EXPECT_NEAR(real(f[6]), 0, 1e-9) << unit;            // rotation
        EXPECT_NEAR(real(f[7]) / unit, -0.5, 1e-9) << unit;  // shift_x
        EXPECT_NEAR(real(f[8]) / unit, -0.25, 1e-9) << unit;
        EXPECT_LT(real(f[11]) / unit, 1e-9) << unit;         // rms_distance
        EXPECT_NEAR(real(f[14]) / unit, std::hypot(0.5, 0.25), 1e-9) << unit;
    }
}

TEST(extreme_coordinates, scores_scores_a_moved_copy_as_zero) {
    scratch_directory dir;
    for (double unit : units) {
        dir.write("map.txt", trapezoid_text(unit, 0, 0));
        dir.write("candidate.txt", trapezoid_text(unit, 0.5, 0.25));
        const run_result r = tools(dir, {"scores", "map.txt", "candidate.txt"});
        ASSERT_EQ(r.exit_status, 0) << unit << r.err;
        const std::vector<std::string> rows = lines_of(r.out);
        ASSERT_FALSE(rows.empty()) << unit;
        // best,PASS,candidate,map,scale,rotation,phase_shift,score,reversed
        const std::vector<std::string> f = split(rows.back(), ',');
        ASSERT_EQ(f.size(), 9u) << unit << ": " << rows.back();
        EXPECT_EQ(f[0], "best") << unit;
        EXPECT_NEAR(real(f[4]), 1, 1e-9) << unit;
        EXPECT_LT(real(f[7]), 1e-9) << unit;
    }
}

// The picture is scaled to its page whatever the units: the candidate,
// carried onto its map polygon, is drawn over it, point for point.
TEST(extreme_coordinates, svg_draws_a_moved_copy_over_its_map_polygon) {
    scratch_directory dir;
    for (double unit : units) {
        dir.write("map.txt", trapezoid_text(unit, 0, 0));
        dir.write("candidate.txt", trapezoid_text(unit, 0.5, 0.25));
        for (const char* layout : {"in-place", "grid"}) {
            const run_result r = tools(dir, {"svg", "map.txt", "candidate.txt", "--layout", layout});
            ASSERT_EQ(r.exit_status, 0) << unit << r.err;
            EXPECT_EQ(r.out.find("nan"), std::string::npos) << unit << layout;
            EXPECT_EQ(r.out.find("inf"), std::string::npos) << unit << layout;
            const auto path_of = [&](const std::string& id) {
                const std::size_t at = r.out.find("id=\"" + id + "\"");
                if (at == std::string::npos) return std::string();
                const std::size_t d = r.out.find(" d=\"", at);
                return r.out.substr(d, r.out.find('"', d + 4) - d);
            };
            EXPECT_FALSE(path_of("map-0").empty()) << unit << layout;
            EXPECT_EQ(path_of("candidate-on-map-0"), path_of("map-0")) << unit << layout;
        }
    }
}

TEST(extreme_coordinates, match_names_each_candidate_it_cant_describe_and_why) {
    scratch_directory dir;
    dir.write("map.txt", trapezoid_text(1, 0, 0));
    // One point four times, a segment traced there and back, the trapezoid.
    dir.write("candidate.txt",
              "3\n4\n5 5\n5 5\n5 5\n5 5\n3\n0 0\n1 1\n0 0\n5\n0 0\n3 0\n3 1\n0 2\n0 0\n");
    const run_result r = tools(dir, {"match", "map.txt", "candidate.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err,
              "note: candidate 0 can't be matched: it has fewer than three distinct points; it is left unmatched\n"
              "note: candidate 1 can't be matched: it has fewer than three distinct points; it is left unmatched\n");
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], "0,,,,,,,,,,,,,,,");
    EXPECT_EQ(rows[2], "1,,,,,,,,,,,,,,,");
    EXPECT_EQ(rows[3].substr(0, 4), "2,0,");
}

TEST(extreme_coordinates, match_names_each_map_shape_it_cant_describe_and_matches_around_it) {
    scratch_directory dir;
    // A segment traced there and back, then the trapezoid.
    dir.write("map.txt", "2\n3\n0 0\n1 1\n0 0\n5\n0 0\n3 0\n3 1\n0 2\n0 0\n");
    dir.write("candidate.txt", trapezoid_text(1, 0.5, 0.25));
    const run_result r = tools(dir, {"match", "map.txt", "candidate.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err,
              "note: map shape 0 can't be matched: it has fewer than three distinct points; no candidate is "
              "matched to it\n");
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].substr(0, 4), "0,1,");
}

TEST(extreme_coordinates, match_counts_the_undescribed_candidates_after_the_tenth) {
    scratch_directory dir;
    dir.write("map.txt", trapezoid_text(1, 0, 0));
    std::string text = "12\n";
    for (int j = 0; j < 12; ++j) text += "3\n0 0\n1 1\n0 0\n";
    dir.write("candidate.txt", text);
    const run_result r = tools(dir, {"match", "map.txt", "candidate.txt"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<std::string> notes = lines_of(r.err);
    ASSERT_EQ(notes.size(), 11u);
    EXPECT_EQ(notes[9], "note: candidate 9 can't be matched: it has fewer than three distinct points; it is left unmatched");
    EXPECT_EQ(notes[10], "note: 2 more candidates can't be matched and are left unmatched");
}

}  // namespace
