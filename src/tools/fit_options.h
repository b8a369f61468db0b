// The options that choose the fit, shared by the scores and svg commands.
#pragma once

#include <string>

#include "estimate/robust_fit.h"
#include "tools/command_line.h"
#include "tools/pair_scores.h"

namespace fdmatch {

struct fit_choice {
    fit_kind fit = fit_kind::robust;
    int harmonics = ROBUST_DEFAULT_HARMONICS;  // the classic fit always uses 128
};

// --fit robust|classic (robust when not given: the classic fit names the
// wrong pair for most turned outlines, and stays to reproduce fdmatch's
// numbers) and, for the robust fit only, --harmonics K (1 to 128, default
// 32); anything else is a usage error of `command`.
fit_choice read_fit_options(const std::string& command, const parsed_command_line& line);

const char* fit_name(fit_kind fit);

}  // namespace fdmatch
