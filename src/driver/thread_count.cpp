/*
 * Parses the setting by hand in one pass, falling back to available_cores() for whatever it
 * rejects.
 */
#include "driver/thread_count.h"

#include "common/executor.h"

namespace fdmatch {

int matching_threads(const char* setting) {
    if (setting == nullptr) return available_cores();
    const char* c = setting;
    while (*c == ' ' || *c == '\t') ++c;
    long value = 0;
    bool digits = false;
    for (; *c >= '0' && *c <= '9'; ++c) {
        digits = true;
        value = value * 10 + (*c - '0');
        // Tested after each digit, so a long run of digits returns here before value can overflow.
        if (value > MAX_MATCHING_THREADS) return available_cores();
    }
    while (*c == ' ' || *c == '\t') ++c;
    if (!digits || *c != '\0' || value < 1) return available_cores();
    return static_cast<int>(value);
}

}  // namespace fdmatch
