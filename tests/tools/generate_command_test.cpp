// fdmatch-tools generate, run as a user runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/tools_run.h"

using namespace tools_run;

namespace {

TEST(generate_command, writes_the_candidates_as_a_polygon_file_with_exact_reals) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    dir.copy_in(tools_fixture("transform/scale_2_3_shift_10_20.txt"));
    const run_result r = tools(dir, {"generate", "unit_square.txt", "scale_2_3_shift_10_20.txt"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    // (x, y) -> (2x + 10, 3y + 20), worked by hand.
    EXPECT_EQ(r.out, "1\n5\n10 20\n12 20\n12 23\n10 23\n10 20\n");
}

TEST(generate_command, reals_read_back_to_the_same_double) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    // One transform of map polygon 0: a turn of 30 degrees, both scales 0.7, then a shift of (0.1,
    // -0.3). The values have no exact binary form, so a shortened decimal in the output would show
    // up as a different double.
    dir.write("turn.txt", "1\n0 30 0.7 0.7 0.1 -0.3\n");
    const run_result r = tools(dir, {"generate", "unit_square.txt", "turn.txt", "-o", "out.txt"});
    ASSERT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = split(dir.read("out.txt"), '\n');
    ASSERT_EQ(lines.size(), 7u);
    // Point (1, 0): cos 30 degrees * 0.7 + 0.1, computed as the generator does.
    const double theta = 30 * 3.141592653589793 / 180.0;
    // Rotation, scale and shift must stay grouped like this, products with 0 and 1 included: the
    // comparison below is exact, and another order of operations may round the last bit
    // differently. The point lands near (0.706, 0.05).
    const double x = (std::cos(theta) * 1 - std::sin(theta) * 0) * 0.7 + 0.1;
    const double y = (std::sin(theta) * 1 + std::cos(theta) * 0) * 0.7 + -0.3;
    const std::vector<std::string> fields = split(lines[3], ' ');
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(std::strtod(fields[0].c_str(), nullptr), x);
    EXPECT_EQ(std::strtod(fields[1].c_str(), nullptr), y);
}

TEST(generate_command, noise_moves_every_point_by_less_than_sigma_up_and_right) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    dir.copy_in(tools_fixture("transform/identity.txt"));
    // The option is given as --noise=0.5 here and as two arguments in the last check, so both
    // spellings have to mean the same.
    const run_result r = tools(dir, {"generate", "unit_square.txt", "identity.txt", "--noise=0.5"});
    ASSERT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = split(r.out, '\n');
    // The unit square's own points: under the identity transform, whatever differs from them is
    // the noise.
    const double square[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    ASSERT_EQ(lines.size(), 7u);
    for (int k = 0; k < 5; ++k) {
        const std::vector<std::string> f = split(lines[2 + k], ' ');
        const double dx = std::strtod(f[0].c_str(), nullptr) - square[k][0];
        const double dy = std::strtod(f[1].c_str(), nullptr) - square[k][1];
        // The noise lies in the half-open range from 0 to sigma and is not centred on 0, so points
        // move only right and up, or stay.
        EXPECT_GE(dx, 0);
        EXPECT_LT(dx, 0.5);
        EXPECT_GE(dy, 0);
        EXPECT_LT(dy, 0.5);
    }
    // The same sequence in every run.
    EXPECT_EQ(tools(dir, {"generate", "unit_square.txt", "identity.txt", "--noise", "0.5"}).out, r.out);
}

TEST(generate_command, refuses_bad_input_with_status_1_and_bad_usage_with_status_2_on_standard_error) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    dir.copy_in(tools_fixture("transform/identity.txt"));
    dir.copy_in(tools_fixture("transform/map_element_beyond_list.txt"));
    // Status 1 stands for a file that can't be opened, read or written, status 2 for a wrong
    // command line. The map holds one polygon, hence the range from 0 to 0 in the map_element
    // message. The two output cases fail at different steps: the missing directory when the file
    // is created, and /dev/full, which opens normally on Linux, only when data is written. The
    // last row has no arguments at all.
    const refused_run runs[] = {
        {{"generate", "unit_square.txt", "missing.txt"}, 1,
         "error opening candidate transform file missing.txt: No such file or directory\n"},
        {{"generate", "missing.txt", "identity.txt"}, 1, "error opening map file missing.txt: No such file or directory\n"},
        {{"generate", "unit_square.txt", "map_element_beyond_list.txt"}, 1,
         "error in candidate transform file map_element_beyond_list.txt line 2: expected a "
         "map_element from 0 to 0, found 2\n"},
        {{"generate", "unit_square.txt"}, 2,
         "fdmatch-tools generate: needs MAP_FILE and TRANSFORM_FILE (try 'fdmatch-tools generate "
         "--help')\n"},
        {{"generate", "unit_square.txt", "identity.txt", "--noise"}, 2,
         "fdmatch-tools generate: option --noise needs a value (try 'fdmatch-tools generate "
         "--help')\n"},
        {{"generate", "unit_square.txt", "identity.txt", "--noise", "much"}, 2,
         "fdmatch-tools generate: --noise needs a finite number, not 'much' (try 'fdmatch-tools "
         "generate --help')\n"},
        {{"generate", "unit_square.txt", "identity.txt", "--noise", "-1"}, 2,
         "fdmatch-tools generate: --noise needs a SIGMA of 0 or more (try 'fdmatch-tools generate "
         "--help')\n"},
        {{"generate", "unit_square.txt", "identity.txt", "--loud"}, 2,
         "fdmatch-tools generate: unknown option --loud (try 'fdmatch-tools generate --help')\n"},
        {{"generate", "unit_square.txt", "identity.txt", "-o", "no_such_dir/out.txt"}, 1,
         "error creating output file no_such_dir/out.txt: No such file or directory\n"},
        {{"generate", "unit_square.txt", "identity.txt", "-o", "/dev/full"}, 1,
         "error writing output file /dev/full: No space left on device\n"},
        {{"frobnicate"}, 2, "fdmatch-tools: unknown command 'frobnicate' (try 'fdmatch-tools --help')\n"},
        {{}, 2, "fdmatch-tools: needs a command (try 'fdmatch-tools --help')\n"},
    };
    expect_refused(dir, runs);
}

TEST(generate_command, reads_either_file_from_standard_input_and_writes_to_dash) {
    scratch_directory dir;
    dir.copy_in(tools_fixture("unit_square.txt"));
    dir.copy_in(tools_fixture("transform/scale_2_3_shift_10_20.txt"));
    const std::string expected = "1\n5\n10 20\n12 20\n12 23\n10 23\n10 20\n";
    // The third argument of run is the text fed to standard input. A dash in place of an input
    // file reads that text, and a dash after -o means standard output, so the result must equal
    // the plain run's.
    const run_result map_piped = dir.run(FDMATCH_TOOLS_EXECUTABLE,
                                        {"generate", "-", "scale_2_3_shift_10_20.txt", "-o", "-"},
                                        dir.read("unit_square.txt"));
    EXPECT_EQ(map_piped.exit_status, 0) << map_piped.err;
    EXPECT_EQ(map_piped.out, expected);
    // Now the transforms are piped and -o is left out, which also writes to standard output.
    const run_result transform_piped = dir.run(FDMATCH_TOOLS_EXECUTABLE, {"generate", "unit_square.txt", "-"},
                                              dir.read("scale_2_3_shift_10_20.txt"));
    EXPECT_EQ(transform_piped.exit_status, 0) << transform_piped.err;
    EXPECT_EQ(transform_piped.out, expected);
}

TEST(generate_command, every_command_has_its_help) {
    scratch_directory dir;
    const char* const commands[] = {"generate", "dxf", "scores", "svg"};
    for (const char* command : commands) {
        const run_result r = tools(dir, {command, "--help"});
        EXPECT_EQ(r.exit_status, 0) << command;
        // rfind with position 0 can match only at the very start, so this asks that the help
        // begins with the command's own usage line.
        EXPECT_EQ(r.out.rfind(std::string("Usage: fdmatch-tools ") + command, 0), 0u) << command;
    }
    const run_result top = tools(dir, {"--help"});
    EXPECT_EQ(top.exit_status, 0);
    EXPECT_NE(top.out.find("generate MAP_FILE TRANSFORM_FILE"), std::string::npos);
}

}  // namespace
