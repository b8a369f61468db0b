// Runs of the real fdmatch whose matching lines follow from the inputs by
// hand: a copy of an outline turned by 30 degrees and scaled by 2, and an
// outline matched against itself.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/fdmatch_run.h"

namespace {

using e2e::run_fdmatch;

using e2e::fixture;
using e2e::scratch_directory;

const std::string matching = "e2e/matching/";

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// Map polygon 0 is the outline; candidate 0 is the outline turned by 30
// degrees, scaled by 2 and moved, with the same starting vertex. The fit
// carries the candidate onto the map polygon: scale 1/2 and -30 degrees
// (-0.523599 rad) in the first pass, 2 and +30 degrees in the second, no
// phase shift. Each first refinement round then shows the same scale with
// rotation and phase 0, because the solve's result replaces the parameters.
TEST(matching_run, a_turned_and_scaled_copy_starts_from_its_transform) {
    scratch_directory dir;
    dir.copy_in(fixture(matching + "outlines.txt"), "outlines.txt");
    dir.copy_in(fixture(matching + "outline_turned_30_scaled_2.txt"), "turned.txt");
    const e2e::run_result result = run_fdmatch(dir, "outlines.txt\nturned.txt\n");
    ASSERT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.err.empty());

    const std::vector<std::string> initial = lines_starting(result.out, "initial values");
    // Pass 1: one candidate against two map polygons; pass 2: two against one.
    ASSERT_EQ(initial.size(), 4u);
    const std::regex first_pass("initial values scale = 0\\.500000 theta=-0\\.523599 phaseshift=-?0\\.000000");
    const std::regex second_pass("initial values scale = 2\\.000000 theta=0\\.523599 phaseshift=-?0\\.000000");
    EXPECT_TRUE(std::regex_match(initial[0], first_pass)) << initial[0];
    EXPECT_TRUE(std::regex_match(initial[2], second_pass)) << initial[2];

    const std::vector<std::string> updated = lines_starting(result.out, "updated values scale");
    ASSERT_EQ(updated.size(), 4u * 16u);
    EXPECT_EQ(updated[0], "updated values scale = 0.500000 theta=0.000000 phaseshift=0.000000");
    EXPECT_EQ(updated[2 * 16], "updated values scale = 2.000000 theta=0.000000 phaseshift=0.000000");

    const std::vector<std::string> scores = lines_starting(result.out, "mean squared error for");
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[0].rfind("mean squared error for cand obj0 and map obj0 is ", 0), 0u);
    EXPECT_EQ(scores[1].rfind("mean squared error for cand obj0 and map obj1 is ", 0), 0u);
    EXPECT_EQ(scores[2].rfind("mean squared error for cand obj0 and map obj0 is ", 0), 0u);
    EXPECT_EQ(scores[3].rfind("mean squared error for cand obj1 and map obj0 is ", 0), 0u);
    EXPECT_EQ(lines_starting(result.out, "min mean squared error").size(), 2u);
}

// Identical harmonics: the start is scale 1 with no rotation or phase, every
// round keeps it, and the residual vanishes, in both passes.
TEST(matching_run, an_outline_matched_against_itself_scores_zero_in_both_passes) {
    scratch_directory dir;
    dir.copy_in(fixture(matching + "one_outline.txt"), "same.txt");
    const e2e::run_result result = run_fdmatch(dir, "same.txt\nsame.txt\n");
    ASSERT_EQ(result.exit_status, 0);

    const std::regex unit("(initial|updated|adjusted) values scale = 1\\.000000 theta=-?0\\.000000 phaseshift=-?0\\.000000");
    for (const std::string& line : lines_starting(result.out, "initial values"))
        EXPECT_TRUE(std::regex_match(line, unit)) << line;
    for (const std::string& line : lines_starting(result.out, "adjusted values"))
        EXPECT_TRUE(std::regex_match(line, unit)) << line;
    const std::vector<std::string> expected_scores = {
        "mean squared error for cand obj0 and map obj0 is 0.000000",
        "mean squared error for cand obj0 and map obj0 is 0.000000"};
    EXPECT_EQ(lines_starting(result.out, "mean squared error for"), expected_scores);
    const std::vector<std::string> expected_reports = {
        "min mean squared error is cand obj0 and map obj0 at 0.000000",
        "min mean squared error is cand obj0 and map obj0 at 0.000000"};
    EXPECT_EQ(lines_starting(result.out, "min mean squared error"), expected_reports);
    EXPECT_EQ(lines_of(result.out).back(), "end of program");
}

}  // namespace
