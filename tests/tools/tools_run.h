// The built fdmatch-tools and fdmatch run in a scratch directory, and the
// fixtures of the command tests.
#pragma once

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

}  // namespace tools_run
