/*
 * Turns --fit and --harmonics into the fit a command runs; the fit is settled first, because it
 * decides whether --harmonics may be given at all.
 */
#include "tools/fit_options.h"

#include "estimate/robust_fit.h"

namespace fdmatch {

fit_choice read_fit_options(const std::string& command, const parsed_command_line& line) {
    fit_choice choice;
    const std::string fit = line.value_or("fit", "robust");
    if (fit == "classic") {
        choice.fit = fit_kind::classic;
        choice.harmonics = MAX_HARMONICS - 1;
    } else if (fit != "robust") {
        usage_error(command, "--fit needs robust or classic, not '" + fit + "'");
    }
    if (line.has("harmonics")) {
        // Tested before K is parsed, so --fit classic with --harmonics reports the conflict
        // whatever K holds.
        if (choice.fit != fit_kind::robust)
            usage_error(command, "--harmonics applies to the robust fit only, not to --fit classic");
        choice.harmonics = int_option(command, "harmonics", line.value_or("harmonics", ""));
        if (choice.harmonics < 1 || choice.harmonics > ROBUST_MAX_HARMONICS)
            usage_error(command, "--harmonics needs a K from 1 to 128");
    }
    return choice;
}

const char* fit_name(fit_kind fit) { return fit == fit_kind::classic ? "classic" : "robust"; }

}  // namespace fdmatch
