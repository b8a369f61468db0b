#include "driver/pair_matching.h"

void allocate_work_matrices() {}

void match_pass() {}
