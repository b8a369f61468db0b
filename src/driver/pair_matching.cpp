// Placeholder until the matrix toolkit lands.
#include "driver/pair_matching.h"

void allocate_work_matrices() {}

pass_report match_pass(const pair_observer& observer) {
    (void)observer;
    return pass_report{-1, -1, 1e41};
}
