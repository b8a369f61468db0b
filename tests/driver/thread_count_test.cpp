// FDMATCH_THREADS: a whole number from 1 to 256 is taken as it is; any
// other value gives every core the process may run on.
#include "driver/thread_count.h"

#include <gtest/gtest.h>

#include <sched.h>

using namespace fdmatch;

namespace {

TEST(available_cores, counts_the_cores_of_the_process_affinity) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(available_cores(), CPU_COUNT(&allowed));
}

TEST(matching_threads, takes_a_whole_number_from_1_to_256_and_gives_every_core_otherwise) {
    const int every_core = available_cores();
    struct setting_case {
        const char* setting;
        int threads;
    };
    const setting_case cases[] = {
        {"1", 1},           {"2", 2},           {"15", 15},         {" 7\t", 7},
        {"0015", 15},       {"256", 256},       {nullptr, every_core},
        {"", every_core},   {"0", every_core},  {"-3", every_core}, {"+4", every_core},
        {"257", every_core}, {"99999999999999999999", every_core},
        {"4 threads", every_core}, {"2.5", every_core}, {"all", every_core}, {" ", every_core},
    };
    for (const setting_case& c : cases)
        EXPECT_EQ(matching_threads(c.setting), c.threads)
            << "FDMATCH_THREADS=\"" << (c.setting ? c.setting : "(unset)") << "\"";
}

}  // namespace
