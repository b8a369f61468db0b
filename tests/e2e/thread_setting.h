// FDMATCH_THREADS for the programs a test runs while the setting lives
// (children inherit the environment).
#pragma once

#include <stdlib.h>

#include <string>

namespace e2e {

class thread_setting {
public:
    explicit thread_setting(int threads) {
        ::setenv("FDMATCH_THREADS", std::to_string(threads).c_str(), 1);
    }
    ~thread_setting() { ::unsetenv("FDMATCH_THREADS"); }
    thread_setting(const thread_setting&) = delete;
    thread_setting& operator=(const thread_setting&) = delete;
};

}  // namespace e2e
