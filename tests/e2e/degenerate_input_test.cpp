// Degenerate numbers in a polygon file are not refused: they flow through
// the whole run as NaN, and the run ends as usual, without a hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/fdmatch_run.h"

using namespace e2e;

namespace {

fs::path bad_input_fixture(const std::string& name) { return fixture("bad_input/" + name); }

}  // namespace

namespace {

const char* const good_file = "well_formed_square.txt";

// The report line of a pass in which no pair scored below the start of the
// minimum, 1e41: no best pair, and the nearest double to 1e41 printed whole.
const std::string no_best_pair =
    "min mean squared error is cand obj-1 and map obj-1 at "
    "100000000000000000620008645040778319495168.000000";

}  // namespace

struct degenerate_case {
    const char* fixture;
    const char* why_nan;
};

// Coincident points: every sample between the first and the last divides a
// zero distance by a zero segment length. A point at infinity: the path is
// infinitely long, every sample but the first and the last lies at an
// infinite distance on an infinite segment, and (inf - inf) / inf is NaN.
// Either way every score is NaN and neither pass finds a best pair.
const degenerate_case degenerate_cases[] = {
    {"all_points_coincide.txt", "a polygon whose points all coincide"},
    {"infinite_coordinate.txt", "an infinite coordinate"},
};

TEST(degenerate_input, nan_scores_never_become_a_minimum_and_the_run_ends_without_a_hang) {
    for (const degenerate_case& c : degenerate_cases) {
        SCOPED_TRACE(c.why_nan);
        const std::string degenerate = c.fixture;
        scratch_directory dir;
        dir.copy_in(bad_input_fixture(good_file));
        dir.copy_in(bad_input_fixture(degenerate));
        const run_result run = run_fdmatch(dir, degenerate + "\n" + good_file + "\n");

        ASSERT_FALSE(run.timed_out) << "fdmatch hung";
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(report_lines(run.out), std::vector<std::string>(2, no_best_pair));
        EXPECT_NE(read_file(dir.path() / "x.dat").find("nan"), std::string::npos);
        EXPECT_TRUE(run.out.size() >= 15 &&
                    run.out.compare(run.out.size() - 15, 15, "end of program\n") == 0);
    }
}
