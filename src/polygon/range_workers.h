// A few threads kept for the whole load of a file, so that every window of
// the file is split among them without starting threads again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fdmatch {

class range_workers {
public:
    // `threads` workers counting the calling thread. When the system gives
    // fewer threads than asked, the workers are those it gave.
    explicit range_workers(int threads);
    ~range_workers();
    range_workers(const range_workers&) = delete;
    range_workers& operator=(const range_workers&) = delete;

    int count() const { return static_cast<int>(helpers_.size()) + 1; }

    // job(0) .. job(count() - 1), each on its own worker; job(0) on the
    // calling thread. Returns once all are done; the first exception a job
    // threw is thrown here then.
    void run(const std::function<void(int range)>& job);

    // item(0) .. item(count - 1), taken by the workers one after the other
    // as each is free, so that a worker the system starts late takes fewer.
    void for_each(int count, const std::function<void(int item)>& item);

private:
    void serve(int range);

    std::mutex lock_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    unsigned long long round_ = 0;  // bumped for every run
    int running_ = 0;               // helpers still in the current round
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> helpers_;
};

}  // namespace fdmatch
