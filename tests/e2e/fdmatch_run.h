// What the end-to-end tests know of fdmatch's run: its prompts, its listing
// files, its report lines, and the built program run in a scratch directory.
#pragma once

#include <string>
#include <vector>

#include "common/scratch_directory.h"
#include "common/text_lines.h"

namespace e2e {

using namespace test_support;

inline const std::string map_prompt = "please enter the name of the mapfile\n";
inline const std::string can_prompt = "please enter the name of the canfile\n";

// The listing files of a run, in the order the program creates them.
inline const std::vector<std::string> listing_file_names = {
    "b.dat", "a.dat", "c.dat", "d.dat", "out.dat", "out1.dat", "x.dat", "y.dat"};

// The lines of a console log that report a pass's best pair.
inline std::vector<std::string> report_lines(const std::string& console) {
    std::vector<std::string> reports;
    for (const std::string& line : lines_of(console))
        if (line.rfind("min mean squared error is ", 0) == 0) reports.push_back(line);
    return reports;
}

// The built fdmatch run in `dir` with `typed` at its prompts.
inline run_result run_fdmatch(const scratch_directory& dir, const std::string& typed) {
    return dir.run(FDMATCH_EXECUTABLE, {}, typed);
}

}  // namespace e2e
