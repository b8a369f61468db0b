// The matching run from start to end.
#pragma once

#include <cstdio>

#include "common/text_sink.h"

namespace fdmatch {

// Creates the listing files, asks for the two file names on `input` and
// runs both passes, the dialogue and the working values written to
// `console`. Throws fdmatch_error on a file that can't be opened or read, or
// at the end of `input`.
void run_fdmatch(std::FILE* input, text_sink& console);

}  // namespace fdmatch
