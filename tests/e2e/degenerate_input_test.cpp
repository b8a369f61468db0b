// Degenerate numbers in a polygon file are not refused: they flow through
// the whole run as NaN, and the run ends as usual, without a hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/scratch_run.h"

using namespace scratch_run;

namespace {

const char* const good_file = "well_formed_square.txt";

// The report line of a pass in which no pair scored below the start of the
// minimum, 1e41: no best pair, and the nearest double to 1e41 printed whole.
const std::string no_best_pair =
    "min mean squared error is cand obj-1 and map obj-1 at "
    "100000000000000000620008645040778319495168.000000";

}  // namespace

// Every sample between the first and the last divides a zero distance by a
// zero segment length, so every score is NaN and neither pass finds a best
// pair.
TEST(degenerate_input, a_polygon_whose_points_all_coincide_never_becomes_a_minimum) {
    const std::string coincident = "all_points_coincide.txt";
    scratch_directory dir;
    dir.copy_in(good_file);
    dir.copy_in(coincident);
    const run_result run = run_fdmatch_in(dir, coincident + "\n" + good_file + "\n");

    ASSERT_FALSE(run.timed_out) << "fdmatch hung";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(report_lines(run.console), std::vector<std::string>(2, no_best_pair));
    EXPECT_NE(read_file(dir.path() / "x.dat").find("nan"), std::string::npos);
    EXPECT_TRUE(run.console.size() >= 15 &&
                run.console.compare(run.console.size() - 15, 15, "end of program\n") == 0);
}

// A path through a point at infinity is infinitely long: every sample but
// the first and the last lies at an infinite distance on an infinite
// segment, (inf - inf) / inf is NaN, and so is every score.
TEST(degenerate_input, an_infinite_coordinate_flows_through_as_nan_without_a_hang) {
    const std::string infinite = "infinite_coordinate.txt";
    scratch_directory dir;
    dir.copy_in(good_file);
    dir.copy_in(infinite);
    const run_result run = run_fdmatch_in(dir, infinite + "\n" + good_file + "\n");

    ASSERT_FALSE(run.timed_out) << "fdmatch hung";
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(report_lines(run.console), std::vector<std::string>(2, no_best_pair));
    EXPECT_NE(read_file(dir.path() / "x.dat").find("nan"), std::string::npos);
    EXPECT_TRUE(run.console.size() >= 15 &&
                run.console.compare(run.console.size() - 15, 15, "end of program\n") == 0);
}
