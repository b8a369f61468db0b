// Both programs under a ceiling on their address space (ulimit -v) so low
// that threads or memory run out: fdmatch ends with one line on standard
// output and exit 1 and writes nothing to standard error, fdmatch-tools
// with one line on standard error and exit 1; neither is ever ended by a
// signal (std::terminate aborts), and a run that gets what it needs writes
// what it writes unconstrained.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

using namespace test_support;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// `program` with `args`, its address space limited to `kilobytes`.
run_result run_limited(const scratch_directory& dir, long kilobytes, const std::string& program,
                       std::vector<std::string> args, const std::string& typed = "",
                       const std::string& environment = "") {
    args.insert(args.begin(), {"-c", "ulimit -v " + std::to_string(kilobytes) + "; exec " +
                                         environment + " \"$@\"",
                               "sh", program});
    return dir.run("/bin/sh", args, typed);
}

// The dynamic loader, not the program, refuses to start below some limit.
bool did_not_start(const run_result& r) {
    return r.exit_status == 127 && r.err.find("error while loading shared libraries") != std::string::npos;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A polygon file of `count` rings of 40 to 59 points each, no two alike.
std::string many_polygons(int count) {
    std::string text = std::to_string(count) + "\n";
    char line[64];
    for (int i = 0; i < count; ++i) {
        const int points = 40 + i % 20;
        text += std::to_string(points) + "\n";
        for (int j = 0; j < points; ++j) {
            const double a = 2 * 3.141592653589793 * j / points;
            const double r = 100 + 10 * std::sin(3 * a + i) + i;
            std::snprintf(line, sizeof line, "%.2f %.2f\n", r * std::cos(a) + i * 1000.0,
                          r * std::sin(a));
            text += line;
        }
    }
    return text;
}

TEST(out_of_resources, fdmatch_ends_with_one_line_on_standard_output_and_nothing_on_standard_error) {
    if (sanitized) GTEST_SKIP() << "a sanitizer reserves more address space than any ulimit -v leaves";
    scratch_directory dir;
    dir.copy_in(FDMATCH_SOURCE_DIR "/examples/map.txt");
    dir.copy_in(FDMATCH_SOURCE_DIR "/examples/candidates.txt");
    const std::string typed = "map.txt\ncandidates.txt\n";
    const run_result full = dir.run(FDMATCH_EXECUTABLE, {}, typed);
    ASSERT_EQ(full.exit_status, 0) << full.out;
    // The messages of a run that runs out: the allocator's, and the matrix
    // layer's own for its work matrices.
    const std::vector<std::string> last_lines = {"error: out of memory\n",
                                                 "error allocating in dmatrix\n",
                                                 "error allocating row in dmatrix\n"};
    int started = 0;
    int ran_out = 0;
    for (long kilobytes = 6000; kilobytes <= 160000; kilobytes += 4000) {
        const run_result r =
            run_limited(dir, kilobytes, FDMATCH_EXECUTABLE, {}, typed, "env FDMATCH_THREADS=64");
        if (did_not_start(r)) continue;
        ++started;
        const std::string at = "under ulimit -v " + std::to_string(kilobytes);
        ASSERT_NE(r.exit_status, -1) << "ended by a signal " << at << "\n" << r.err;
        EXPECT_EQ(r.err, "") << at;
        if (r.exit_status == 0) {
            EXPECT_EQ(r.out, full.out) << at;
            continue;
        }
        EXPECT_EQ(r.exit_status, 1) << at;
        ++ran_out;
        // What it wrote before its last line is what the full run writes.
        const std::size_t last = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
        const std::size_t cut = last == std::string::npos || r.out.size() < 2 ? 0 : last + 1;
        EXPECT_TRUE(starts_with(full.out, r.out.substr(0, cut))) << at;
        const std::string line = r.out.substr(cut);
        bool known = false;
        for (const std::string& l : last_lines) known = known || line == l;
        EXPECT_TRUE(known) << at << ": \"" << line << "\"";
    }
    if (started == 0) GTEST_SKIP() << "fdmatch does not start under any of the limits tried";
    EXPECT_GT(ran_out, 0) << "no limit tried was low enough to run out";
}

#ifdef FDMATCH_TOOLS_EXECUTABLE
TEST(out_of_resources, fdmatch_tools_match_ends_with_one_line_on_standard_error) {
    if (sanitized) GTEST_SKIP() << "a sanitizer reserves more address space than any ulimit -v leaves";
    scratch_directory dir;
    dir.write("many.txt", many_polygons(200));
    const std::vector<std::string> args = {"match", "--threads", "64", "many.txt", "many.txt"};
    const run_result full = dir.run(FDMATCH_TOOLS_EXECUTABLE, args);
    ASSERT_EQ(full.exit_status, 0) << full.err;
    int started = 0;
    int ran_out = 0;
    // Starved runs are slow (every thread contends for what little there
    // is), so a few limits only.
    for (const long kilobytes : {150000L, 250000L, 400000L, 550000L}) {
        const run_result r = run_limited(dir, kilobytes, FDMATCH_TOOLS_EXECUTABLE, args);
        if (did_not_start(r)) continue;
        ++started;
        const std::string at = "under ulimit -v " + std::to_string(kilobytes);
        ASSERT_NE(r.exit_status, -1) << "ended by a signal " << at << "\n" << r.err;
        if (r.exit_status == 0) {
            EXPECT_EQ(r.out, full.out) << at;
            EXPECT_EQ(r.err, "") << at;
            continue;
        }
        ++ran_out;
        EXPECT_EQ(r.exit_status, 1) << at;
        EXPECT_EQ(r.err, "fdmatch-tools: out of memory\n") << at;
    }
    if (started == 0) GTEST_SKIP() << "fdmatch-tools does not start under any of the limits tried";
    EXPECT_GT(ran_out, 0) << "no limit tried was low enough to run out";
}
#endif

}  // namespace
