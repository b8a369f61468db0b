// FDMATCH_THREADS: a whole number from 1 to 256 is taken as it is; any
// other value gives every core the process may run on.
#include "driver/thread_count.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <thread>
#include <vector>

#include "common/cpu_affinity.h"
#include "common/executor.h"

using namespace fdmatch;

namespace {

TEST(matching_threads, takes_every_whole_number_in_range_written_any_way_and_refuses_those_outside) {
    const int every_core = available_cores();
    for (int n = -5; n <= 2 * MAX_MATCHING_THREADS; ++n) {
        const bool taken = n >= 1 && n <= MAX_MATCHING_THREADS;
        const std::string plain = std::to_string(n);
        for (const std::string& setting : {plain, " " + plain + "\t", "00" + plain}) {
            if (n < 0 && setting[0] == '0') continue;  // "00-5" is text, below
            EXPECT_EQ(matching_threads(setting.c_str()), taken ? n : every_core)
                << "FDMATCH_THREADS=\"" << setting << "\"";
        }
    }
}

TEST(matching_threads, gives_every_core_for_no_value_and_for_text_that_is_not_a_count) {
    const int every_core = available_cores();
    const char* const settings[] = {nullptr, "", " ", "+4", "00-5", "99999999999999999999",
                                    "4 threads", "2.5", "all", "0x10", "1e2"};
    for (const char* setting : settings)
        EXPECT_EQ(matching_threads(setting), every_core)
            << "FDMATCH_THREADS=\"" << (setting ? setting : "(unset)") << "\"";
}

TEST(matching_threads, gives_the_cores_of_a_narrowed_cpu_affinity_by_default) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    if (cpus.size() < 2) GTEST_SKIP() << "the process may run on one core only";
    // On a thread of its own, so the test's other threads keep their mask.
    std::thread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(cpus[0], &two);
        CPU_SET(cpus[1], &two);
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        EXPECT_EQ(matching_threads(nullptr), 2);
        EXPECT_EQ(matching_threads("junk"), 2);
        EXPECT_EQ(matching_threads("7"), 7);
    }).join();
}

}  // namespace
