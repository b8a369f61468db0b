// The bundled example files load and run to the end.
#include <gtest/gtest.h>

#include <string>

#include "e2e/fdmatch_run.h"

namespace {

using e2e::run_fdmatch;

int count_lines_starting(const std::string& text, const std::string& prefix) {
    int n = 0;
    // With position 0, rfind can match only at the start of the line, and the comparison adds 1 or
    // 0 to the count.
    for (const std::string& line : lines_of(text)) n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(examples_run, bundled_map_and_candidate_files_run_to_the_end) {
    const e2e::fs::path examples = e2e::fs::path(FDMATCH_FIXTURES) / ".." / ".." / "examples";
    e2e::scratch_directory dir;
    dir.copy_in(examples / "map.txt", "map.txt");
    dir.copy_in(examples / "candidates.txt", "candidates.txt");
    const e2e::run_result result = run_fdmatch(dir, "map.txt\ncandidates.txt\n");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    // Stops the test here on empty output, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines_of(result.out).empty());
    EXPECT_EQ(lines_of(result.out).back(), "end of program");

    // Seven map outlines and four candidates, resampled in both passes.
    const int map_count = 7;
    const int candidate_count = 4;
    EXPECT_EQ(count_lines_starting(result.out, "number_of_sample points = 256"), 2 * (map_count + candidate_count));
    EXPECT_EQ(count_lines_starting(result.out, "map x harmonic a0="), map_count);
    // Each pass lists 256 samples for each of the 11 outlines, so 2 * 11 * 256 = 5632 lines.
    EXPECT_EQ(lines_of(dir.read("x.dat")).size(), 2u * (map_count + candidate_count) * 256);
    // Not doubled, as the harmonics are listed in one pass only: 7 maps of 129 lines, the constant
    // term first, make 903.
    EXPECT_EQ(lines_of(dir.read("a.dat")).size(), 129u * map_count);
}

}  // namespace
