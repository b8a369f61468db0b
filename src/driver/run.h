// The matching run from start to end.
#pragma once

#include <cstdio>

#include "common/text_sink.h"

namespace fdmatch {

// Creates the listing files, asks for the two file names on `input` and
// runs both passes, the dialogue and the working values written to
// `console`. Throws fdmatch_error on a file that can't be opened or read, or
// at the end of `input`. With `threads` above 1 the pairs of each pass are
// scored on that many worker threads; every byte written stays the same.
void run_fdmatch(std::FILE* input, text_sink& console, int threads = 1);

}  // namespace fdmatch
