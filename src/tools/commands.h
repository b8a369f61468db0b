// The sub-commands of fdmatch-tools. Each takes the arguments after its own
// name, writes its result, and returns the exit status; bad input and bad
// usage are thrown as fdmatch_error (status 1 and 2).
#pragma once

#include <string>
#include <vector>

namespace fdmatch {

int generate_command(const std::vector<std::string>& args);
int dxf_command(const std::vector<std::string>& args);
int scores_command(const std::vector<std::string>& args);
int svg_command(const std::vector<std::string>& args);
int match_command(const std::vector<std::string>& args);

}  // namespace fdmatch
