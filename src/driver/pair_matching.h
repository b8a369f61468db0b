// The matching stage: every candidate polygon against every map polygon.
#pragma once

// Allocates the global work matrices of the matching stage and of the
// least-squares solve, once, at the start of the run.
void allocate_work_matrices();

// Scores every pair of the current lists and prints the pass's report line.
void match_pass();
