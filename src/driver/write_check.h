// Turns a text sink's lost write into the one line that ends the run.
#pragma once

#include <string>

#include "common/text_sink.h"

namespace fdmatch {

// Throws fdmatch_error "error writing WHAT: REASON" (the system's reason)
// when a write to `sink` has failed; `what` names it ("standard output",
// "listing file x.dat").
void check_written(const text_sink& sink, const std::string& what);

// The name the console goes by in that line.
inline const char* const CONSOLE_NAME = "standard output";

}  // namespace fdmatch
