/*
 * Parks a pool of threads in serve and runs one job on them at a time. start publishes the job and
 * a new round number under lock_, each worker runs the job once, and finish blocks until the last
 * one is done. in_order and for_each keep a run's shared state on the caller's stack, so finish
 * must come before they return. Runs on one executor must therefore not overlap. An exception from
 * an item is stored, ends the run and is rethrown on the calling thread.
 */
#include "common/executor.h"

#include <sched.h>

#include <atomic>
#include <new>
#include <system_error>
#include <utility>

namespace fdmatch {

int available_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    // Reached when the affinity call fails, as it does if the kernel's mask is larger than
    // cpu_set_t; hardware_concurrency may itself answer 0, meaning unknown.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

std::thread start_thread(std::function<void()> body) { return std::thread(std::move(body)); }

executor::executor(int threads, thread_starter starter) {
    if (threads == 0) threads = available_cores();
    if (threads < 2) return;
    // A thread the system can't give (no memory for its stack or its
    // state, or a limit on threads) leaves the work to those it gave.
    try {
        // Reserving first keeps push_back from reallocating: an allocation failure there would
        // destroy a running, unjoined thread, which terminates the process.
        pool_.reserve(static_cast<std::size_t>(threads));
        for (int w = 0; w < threads; ++w) pool_.push_back(starter([this, w] { serve(w); }));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    // One thread computing while the caller waits is no better than the
    // caller doing it all.
    if (pool_.size() < 2) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        started_.notify_all();
        for (std::thread& t : pool_) t.join();
        pool_.clear();
        stopping_ = false;
        return;
    }
    inline_ = false;
}

// serve looks at stopping_ only between jobs, so a worker is never cut off inside one; join waits
// for it to return.
executor::~executor() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& t : pool_) t.join();
}

void executor::serve(int worker) {
    unsigned long long seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Comparing rounds keeps a quick worker from running the same job twice, and lets one
            // that reaches this wait after start's notification still see the job. Both counters
            // begin at 0, so the first run is round 1.
            started_.wait(hold, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            job = job_;
        }
        // The job catches what its items throw.
        (*job)(worker);
        std::lock_guard<std::mutex> hold(lock_);
        // The last worker out wakes finish. Every pool thread counts here, even one that found no
        // item to take.
        if (--running_ == 0) finished_.notify_one();
    }
}

void executor::start(const std::function<void(int worker)>& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Only the address is kept: the function must outlive the matching finish.
        job_ = &job;
        running_ = static_cast<int>(pool_.size());
        ++round_;
    }
    started_.notify_all();
}

void executor::finish() {
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return running_ == 0; });
    job_ = nullptr;
}

namespace {

// The first failure of a run, and whether one has come.
class run_failure {
public:
    void keep(std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!failure_) failure_ = std::move(e);
        failed_ = true;
    }
    bool failed() const { return failed_; }
    // Takes no lock, so it may be called only after finish, when no worker can still call keep.
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex lock_;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

// The shared state of one ordered run, every field under `lock`.
struct ordered_run {
    std::mutex lock;
    std::condition_variable computed;  // an item is ready, or a failure
    std::condition_variable freed;     // a slot is free, or a failure
    int next_item = 0;                 // the next item a worker takes
    int emitted = 0;                   // items handed over so far
    std::vector<char> ready;           // per slot: its item is computed
    std::exception_ptr failure;
    bool stopping = false;

    void fail(std::exception_ptr e) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::move(e);
        stopping = true;
        computed.notify_all();
        freed.notify_all();
    }
};

void compute_ordered(ordered_run& run, int count, int slots, int worker,
                     const std::function<void(int, int, int)>& compute) {
    try {
        for (;;) {
            int item;
            {
                std::unique_lock<std::mutex> hold(run.lock);
                // Item n may start only once item n - slots is emitted. With slots = 3 and emitted
                // = 2, item 4 may start, but item 5 waits, because its slot 2 still holds item 2.
                run.freed.wait(hold, [&] {
                    return run.stopping || run.next_item >= count ||
                           run.next_item - run.emitted < slots;
                });
                if (run.stopping || run.next_item >= count) return;
                item = run.next_item++;
            }
            const int slot = item % slots;
            // Runs without the lock, so items are computed in parallel; the slot belongs to this
            // worker until ready is set.
            compute(item, worker, slot);
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.ready[static_cast<std::size_t>(slot)] = 1;
            }
            // One wake-up is enough, as only the calling thread waits on `computed`.
            run.computed.notify_one();
        }
    } catch (...) {
        run.fail(std::current_exception());
    }
}

}  // namespace

void executor::in_order(int count, int slots,
                        const std::function<void(int item, int worker, int slot)>& compute,
                        const std::function<void(int item, int slot)>& emit) {
    if (count <= 0) return;
    if (slots < 1) slots = 1;
    if (inline_) {
        for (int item = 0; item < count; ++item) {
            compute(item, 0, item % slots);
            emit(item, item % slots);
        }
        return;
    }
    ordered_run run;
    run.ready.assign(static_cast<std::size_t>(slots), 0);
    const std::function<void(int)> job = [&](int worker) {
        compute_ordered(run, count, slots, worker, compute);
    };
    start(job);
    try {
        for (int item = 0; item < count; ++item) {
            const int slot = item % slots;
            {
                std::unique_lock<std::mutex> hold(run.lock);
                // Items may finish out of order; waiting on this item's own slot restores the
                // order.
                run.computed.wait(hold, [&] {
                    return run.stopping || run.ready[static_cast<std::size_t>(slot)] != 0;
                });
                if (run.stopping) break;
            }
            emit(item, slot);
            {
                std::lock_guard<std::mutex> hold(run.lock);
                // The flag is cleared in the same locked step that raises `emitted`. Were the slot
                // released first, the stale flag could pass off item + slots as computed.
                run.ready[static_cast<std::size_t>(slot)] = 0;
                run.emitted = item + 1;
            }
            run.freed.notify_one();
        }
    } catch (...) {
        // An exception from emit is held back too: leaving now would destroy `run` and `job` while
        // workers still use them.
        run.fail(std::current_exception());
    }
    // Workers still waiting for a slot find every item taken.
    {
        std::lock_guard<std::mutex> hold(run.lock);
        run.next_item = count;
    }
    run.freed.notify_all();
    finish();
    // Read without the lock, since finish has already seen every worker leave the job.
    if (run.failure) std::rethrow_exception(run.failure);
}

void executor::for_each(int count, const std::function<void(int item, int worker)>& item) {
    if (count <= 0) return;
    if (inline_) {
        for (int i = 0; i < count; ++i) item(i, 0);
        return;
    }
    std::atomic<int> next{0};
    run_failure failure;
    const std::function<void(int)> job = [&](int worker) {
        try {
            while (!failure.failed()) {
                // The atomic increment gives each index to one worker. The counter runs past
                // count, as each worker ends on an index it can't use.
                const int i = next++;
                if (i >= count) return;
                item(i, worker);
            }
        } catch (...) {
            // Other workers finish the item they are on and see the flag before taking another.
            failure.keep(std::current_exception());
        }
    };
    start(job);
    finish();
    failure.rethrow();
}

void compute_in_order(int count, int threads, int slots,
                      const std::function<void(int item, int worker, int slot)>& compute,
                      const std::function<void(int item, int slot)>& emit) {
    if (count <= 0) return;
    // No more threads than items: a small file or pass starts few.
    executor workers(threads < 1 ? 1 : threads > count ? count : threads);
    workers.in_order(count, slots, compute, emit);
}

void for_each_item(int count, int threads, const std::function<void(int item, int worker)>& item) {
    if (count <= 0) return;
    // The pool lasts for this call only; a caller with many passes avoids restarting threads by
    // keeping an executor.
    executor workers(threads < 1 ? 1 : threads > count ? count : threads);
    workers.for_each(count, item);
}

}  // namespace fdmatch
