// fdmatch against its literal twin, byte for byte: the console and all eight
// listing files, on the bundled examples and on random polygon files written
// in many number styles, so every fast path of the run is held to the plain
// reading. fdmatch runs at several thread counts, each of which must print
// the same bytes, NaN signs included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "e2e/random_polygon_file.h"
#include "e2e/thread_setting.h"

namespace {

namespace fs = std::filesystem;

const char* const compared_files[] = {"console.out", "b.dat",    "a.dat", "c.dat", "d.dat",
                                      "out.dat",     "out1.dat", "x.dat", "y.dat"};

using test_support::read_file;
using test_support::scratch_directory;
using e2e::random_polygon_file;
using e2e::thread_setting;

// The thread counts fdmatch is run at: the serial path, two workers, and
// counts that leave the pairs of a pass unevenly shared, beyond the cores
// of the test machine.
const int thread_counts[] = {1, 2, 7, 15};

// Runs `program` in `dir` with the two names typed at its prompts, keeping
// its console as console.out.
void run_in(const scratch_directory& dir, const char* program, const std::string& map_name,
            const std::string& can_name) {
    const test_support::run_result ran = dir.run(program, {}, map_name + "\n" + can_name + "\n");
    ASSERT_EQ(ran.exit_status, 0) << program;
    EXPECT_TRUE(ran.err.empty()) << program;
    dir.write("console.out", ran.out);
}

// "-nan" and "nan" read alike: which of two NaN factors a product passes on
// is the machine code's choice, not the arithmetic's.
std::string without_nan_signs(std::string text) {
    for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at))
        text.erase(at, 1);
    return text;
}

// The first difference of two outputs, with the text around it.
void expect_same(const std::string& expected, const std::string& actual, const std::string& what) {
    if (expected == actual) return;
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t from = at < 200 ? 0 : at - 200;
    ADD_FAILURE() << what << " differs at byte " << at << "\nexpected: ..."
                  << expected.substr(from, 300) << "\nactual:   ..." << actual.substr(from, 300);
}

// Runs the twin once and fdmatch at every thread count on copies of the two
// files, and compares every output byte for byte: each run with the twin's
// (NaN signs aside where they don't count) and with fdmatch's serial run.
void expect_twins_agree(const fs::path& map_file, const fs::path& can_file, const std::string& tag,
                        bool nan_signs_count = true) {
    const scratch_directory twin;
    twin.copy_in(map_file, "map.txt");
    twin.copy_in(can_file, "can.txt");
    run_in(twin, LITERAL_FDMATCH_EXECUTABLE, "map.txt", "can.txt");
    std::vector<std::string> serial(std::size(compared_files));
    for (const int threads : thread_counts) {
        const scratch_directory ours;
        ours.copy_in(map_file, "map.txt");
        ours.copy_in(can_file, "can.txt");
        {
            const thread_setting setting(threads);
            run_in(ours, FDMATCH_EXECUTABLE, "map.txt", "can.txt");
        }
        for (std::size_t k = 0; k < std::size(compared_files); ++k) {
            const char* name = compared_files[k];
            const std::string actual = ours.read(name);
            const std::string what = tag + ", " + std::to_string(threads) + " threads: " + name;
            if (nan_signs_count)
                expect_same(twin.read(name), actual, what + " (against the twin)");
            else
                expect_same(without_nan_signs(twin.read(name)), without_nan_signs(actual),
                            what + " (against the twin)");
            if (threads == 1)
                serial[k] = actual;
            else
                expect_same(serial[k], actual, what + " (against 1 thread)");
        }
    }
}

TEST(literal_twin, bundled_examples_print_what_the_plain_reading_prints) {
    const fs::path examples = fs::path(FDMATCH_SOURCE_DIR) / "examples";
    expect_twins_agree(examples / "map.txt", examples / "candidates.txt", "examples");
}

TEST(literal_twin, random_polygon_files_print_what_the_plain_reading_prints) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        const scratch_directory inputs;
        inputs.write("m.txt", random_polygon_file(rng, 1 + static_cast<int>(rng() % 4)));
        inputs.write("c.txt", random_polygon_file(rng, 1 + static_cast<int>(rng() % 3)));
        expect_twins_agree(inputs.path() / "m.txt", inputs.path() / "c.txt", "seed" + std::to_string(seed));
    }
}

// More pair groups than the workers hold at once (two groups of up to four
// pairs per thread), so at 2 and 7 threads the slots of the pairs' text are
// taken again and again; nine maps leave each candidate a group of one.
TEST(literal_twin, many_random_pairs_print_what_the_plain_reading_prints) {
    std::mt19937 rng(41);
    const scratch_directory inputs;
    inputs.write("m.txt", random_polygon_file(rng, 9));
    inputs.write("c.txt", random_polygon_file(rng, 8));
    expect_twins_agree(inputs.path() / "m.txt", inputs.path() / "c.txt", "many_pairs");
}

// Outlines whose second harmonic vanishes send infinities and NaN through the
// closed-form start, the solve and the decomposition.
TEST(literal_twin, symmetric_and_collapsed_outlines_print_what_the_plain_reading_prints) {
    const scratch_directory inputs;
    inputs.write("m.txt", "3\n5\n0 0\n10 0\n10 10\n0 10\n0 0\n"
                          "4\n0 0\n4 0\n0 3\n0 0\n"
                          "3\n5 5\n5 5\n5 5\n");
    inputs.write("c.txt", "2\n5\n1 1\n1 21\n-19 21\n-19 1\n1 1\n"
                          "2\n0 0\n7 7\n");
    expect_twins_agree(inputs.path() / "m.txt", inputs.path() / "c.txt", "degenerate", false);
}

}  // namespace
