#include "common/ordered_work.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fdmatch {

namespace {

// The shared state of one run, every field under `lock`.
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
        if (!failure) failure = e;
        stopping = true;
        computed.notify_all();
        freed.notify_all();
    }
};

void work(ordered_run& run, int count, int slots, int worker,
          const std::function<void(int, int, int)>& compute) {
    try {
        for (;;) {
            int item;
            {
                std::unique_lock<std::mutex> hold(run.lock);
                run.freed.wait(hold, [&] {
                    return run.stopping || run.next_item >= count ||
                           run.next_item - run.emitted < slots;
                });
                if (run.stopping || run.next_item >= count) return;
                item = run.next_item++;
            }
            const int slot = item % slots;
            compute(item, worker, slot);
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.ready[static_cast<std::size_t>(slot)] = 1;
            }
            run.computed.notify_one();
        }
    } catch (...) {
        run.fail(std::current_exception());
    }
}

}  // namespace

void compute_in_order(int count, int threads, int slots,
                      const std::function<void(int, int, int)>& compute,
                      const std::function<void(int, int)>& emit) {
    if (count <= 0) return;
    if (slots < 1) slots = 1;
    if (threads < 1) threads = 1;
    // No more threads than items: a small file or pass starts few.
    if (threads > count) threads = count;
    ordered_run run;
    run.ready.assign(static_cast<std::size_t>(slots), 0);

    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    try {
        for (int w = 0; w < threads; ++w)
            pool.emplace_back(work, std::ref(run), count, slots, w, std::cref(compute));
    } catch (const std::system_error&) {
        // The system gives no more threads: go on with those it gave.
        if (pool.empty()) throw;
    }

    try {
        for (int item = 0; item < count; ++item) {
            const int slot = item % slots;
            {
                std::unique_lock<std::mutex> hold(run.lock);
                run.computed.wait(hold, [&] {
                    return run.stopping || run.ready[static_cast<std::size_t>(slot)] != 0;
                });
                if (run.stopping) break;
            }
            emit(item, slot);
            {
                std::lock_guard<std::mutex> hold(run.lock);
                run.ready[static_cast<std::size_t>(slot)] = 0;
                run.emitted = item + 1;
            }
            run.freed.notify_one();
        }
    } catch (...) {
        run.fail(std::current_exception());
    }
    // Workers still waiting for a slot find every item taken.
    run.freed.notify_all();
    for (std::thread& t : pool) t.join();
    if (run.failure) std::rethrow_exception(run.failure);
}

}  // namespace fdmatch
