// The matching run from start to end.
#pragma once

#include <cstdio>

#include "driver/pair_matching.h"

// Allocates the work matrices, creates the listing files, asks for the two
// file names on `input` and runs both passes. Throws fdmatch_error on a file
// that can't be opened or read, or at the end of `input`.
void run_fdmatch(std::FILE* input);

// One pass over the two loaded lists: resampling, harmonics, matching.
pass_report matching_pass(bool with_harmonic_listing, const pair_observer& observer = {});
