// The options that choose the fit, shared by the scores and svg commands.
#pragma once

#include <string>

#include "tools/command_line.h"
#include "tools/pair_scores.h"

namespace fdmatch {

struct fit_choice {
    fit_kind fit = fit_kind::classic;
    int harmonics = 128;  // what the classic fit always uses
};

// --fit classic|robust and, for the robust fit only, --harmonics K (1 to
// 128, default 32); anything else is a usage error of `command`.
fit_choice read_fit_options(const std::string& command, const parsed_command_line& line);

const char* fit_name(fit_kind fit);

}  // namespace fdmatch
