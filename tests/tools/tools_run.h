// The built fdmatch-tools and fdmatch run in a scratch directory, and the
// fixtures of the command tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "common/text_lines.h"

namespace tools_run {

using namespace test_support;

// tests/fixtures/tools/<relative>.
inline fs::path tools_fixture(const std::string& relative) { return fixture("tools/" + relative); }

inline run_result tools(const scratch_directory& dir, const std::vector<std::string>& args) {
    return dir.run(FDMATCH_TOOLS_EXECUTABLE, args);
}

// fdmatch with the two file names typed at its prompts.
inline run_result fdmatch(const scratch_directory& dir, const std::string& map_file,
                          const std::string& candidate_file) {
    return dir.run(FDMATCH_EXECUTABLE, {}, map_file + "\n" + candidate_file + "\n");
}

// A run fdmatch-tools refuses: its arguments, exit status and the one line
// it writes to standard error.
struct refused_run {
    std::vector<std::string> args;
    int status;
    const char* message;
};

// Each run refused as it says, with nothing on standard output.
template <std::size_t N>
void expect_refused(const scratch_directory& dir, const refused_run (&runs)[N]) {
    for (const refused_run& run : runs) {
        const run_result r = tools(dir, run.args);
        std::string label = "fdmatch-tools";
        for (const std::string& arg : run.args) label += " " + arg;
        EXPECT_EQ(r.exit_status, run.status) << label;
        EXPECT_EQ(r.err, run.message) << label;
        EXPECT_EQ(r.out, "") << label;
    }
}

}  // namespace tools_run
