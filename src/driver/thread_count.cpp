#include "driver/thread_count.h"

#include <sched.h>

#include <thread>

namespace fdmatch {

int available_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int matching_threads(const char* setting) {
    if (setting == nullptr) return available_cores();
    const char* c = setting;
    while (*c == ' ' || *c == '\t') ++c;
    long value = 0;
    bool digits = false;
    for (; *c >= '0' && *c <= '9'; ++c) {
        digits = true;
        value = value * 10 + (*c - '0');
        if (value > MAX_MATCHING_THREADS) return available_cores();
    }
    while (*c == ' ' || *c == '\t') ++c;
    if (!digits || *c != '\0' || value < 1) return available_cores();
    return static_cast<int>(value);
}

}  // namespace fdmatch
