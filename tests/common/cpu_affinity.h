// The cores the process may run on, as the tests of thread defaults narrow
// them.
#pragma once

#include <sched.h>

#include <vector>

// The CPU numbers of the process's affinity mask, in order; empty when the
// mask can't be read.
inline std::vector<int> allowed_cpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    return cpus;
}
