// How many threads fdmatch matches on.
#pragma once

namespace fdmatch {

// The thread count a value of FDMATCH_THREADS asks for: a whole number from
// 1 to MAX_MATCHING_THREADS, blanks around it allowed. Anything else (no
// value, empty, 0, negative, too large, trailing text) gives every
// available core, since fdmatch's console has no room for a warning.
constexpr int MAX_MATCHING_THREADS = 256;
int matching_threads(const char* setting);

}  // namespace fdmatch
