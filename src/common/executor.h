// The one way work is spread over threads: a few threads kept for a whole
// job, handed items in order (computed on the threads, written by the
// calling thread one after the other, as the serial code would) or in no
// order. With one thread everything runs on the calling thread and no
// thread is started, so a stage written for the threads is the serial
// stage too.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fdmatch {

// The cores this process may run on (its CPU affinity, so `taskset` is
// heeded), at least 1: the thread count of every job not told otherwise.
int available_cores();

// Starts a thread running `body`, or throws (std::system_error, or
// std::bad_alloc) when the system gives none. The executor starts its
// threads through one; a test hands in one that refuses.
using thread_starter = std::thread (*)(std::function<void()> body);
std::thread start_thread(std::function<void()> body);

class executor {
public:
    // Up to `threads` workers (0: available_cores()). Threads are started
    // only for two or more; when the system gives fewer than asked, the
    // workers are those it gave, and with fewer than two the work runs
    // inline (one thread computing while the caller waits gains nothing).
    explicit executor(int threads, thread_starter starter = start_thread);
    ~executor();
    executor(const executor&) = delete;
    executor& operator=(const executor&) = delete;

    // The workers the work runs on: the threads started, or 1 inline.
    int threads() const { return inline_ ? 1 : static_cast<int>(pool_.size()); }

    // Items 0 .. count - 1, computed by the workers and handed over in
    // order: compute(item, worker, slot) runs on worker `worker` and fills
    // the caller's slot `slot` (item % slots); emit(item, slot) runs on the
    // calling thread, item after item, as soon as each is computed. A slot
    // is filled again only after its item was emitted, so no more than
    // `slots` items are held at once however many there are. Inline, each
    // item is computed and then emitted before the next is computed.
    void in_order(int count, int slots,
                  const std::function<void(int item, int worker, int slot)>& compute,
                  const std::function<void(int item, int slot)>& emit);

    // item(0, w) .. item(count - 1, w), taken by the workers one after the
    // other as each is free, in no order; `w` is the worker's number, below
    // threads().
    void for_each(int count, const std::function<void(int item, int worker)>& item);

    // Either form: the first exception thrown stops the run (no item is
    // begun after it) and is thrown here once every worker is done.

private:
    void serve(int worker);
    void start(const std::function<void(int worker)>& job);
    void finish();

    std::mutex lock_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const std::function<void(int)>* job_ = nullptr;
    unsigned long long round_ = 0;  // bumped for every run
    int running_ = 0;               // workers still in the current run
    bool stopping_ = false;
    bool inline_ = true;
    std::vector<std::thread> pool_;
};

// Items 0 .. count - 1 on an executor of `threads` (no more than there are
// items), handed over in order as executor::in_order hands them.
void compute_in_order(int count, int threads, int slots,
                      const std::function<void(int item, int worker, int slot)>& compute,
                      const std::function<void(int item, int slot)>& emit);

// item(0, w) .. item(count - 1, w) on an executor of `threads` (no more than
// there are items), as executor::for_each runs them.
void for_each_item(int count, int threads, const std::function<void(int item, int worker)>& item);

}  // namespace fdmatch
