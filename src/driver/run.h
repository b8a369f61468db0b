// The matching run from start to end.
#pragma once

#include <cstdio>

#include "common/text_sink.h"

namespace fdmatch {

// Asks for the two file names on `input` and reads both files, then creates
// the listing files and runs both passes, the dialogue and the working
// values written to `console`. Throws fdmatch_error on a file that can't be
// opened, read or written, on a polygon file that is one of the listing
// files, or at the end of `input`. The caller flushes the console and checks
// it at the end. The files are read and the passes run on `threads` threads
// (one: on the calling thread alone); every byte written stays the same.
void run_fdmatch(std::FILE* input, text_sink& console, int threads = 1);

}  // namespace fdmatch
