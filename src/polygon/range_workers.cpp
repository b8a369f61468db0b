/*
 * Splits a job among the calling thread and helper threads that sleep between rounds. run posts
 * the job under lock_ and wakes the helpers; each serve loop calls it once with its own number and
 * counts itself off, and run returns when none is left. Rounds must not overlap, since the shared
 * fields describe one round only.
 */
#include "polygon/range_workers.h"

#include <system_error>

namespace fdmatch {

range_workers::range_workers(int threads) {
    if (threads < 1) threads = 1;
    helpers_.reserve(static_cast<std::size_t>(threads - 1));
    try {
        for (int range = 1; range < threads; ++range) helpers_.emplace_back(&range_workers::serve, this, range);
    } catch (const std::system_error&) {
        // The system gives no more threads: go on with those it gave.
    }
}

range_workers::~range_workers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void range_workers::serve(int range) {
    unsigned long long seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Comparing round numbers lets a helper that was not yet waiting when run notified
            // still find the round.
            started_.wait(hold, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            // The pointer stays good without a copy: run can't return before this helper lowers
            // running_.
            job = job_;
        }
        std::exception_ptr failure;
        try {
            (*job)(range);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (failure && !failure_) failure_ = failure;
        if (--running_ == 0) finished_.notify_one();
    }
}

void range_workers::run(const std::function<void(int range)>& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = &job;
        running_ = static_cast<int>(helpers_.size());
        failure_ = nullptr;
        ++round_;
    }
    started_.notify_all();
    std::exception_ptr failure;
    try {
        job(0);
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return running_ == 0; });
    if (!failure) failure = failure_;
    if (failure) std::rethrow_exception(failure);
}

void range_workers::for_each(int count, const std::function<void(int item)>& item) {
    // Each worker draws until its number reaches count: with 3 items and 2 workers, next ends at
    // 5.
    std::atomic<int> next{0};
    run([&](int) {
        for (int i = next++; i < count; i = next++) item(i);
    });
}

}  // namespace fdmatch
