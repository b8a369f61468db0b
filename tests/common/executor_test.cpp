// The executor: every item once, in order where asked, never more held
// than there are slots, failures brought home once every worker is done,
// and the work done on the calling thread when no thread can be started.
#include "common/executor.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "common/cpu_affinity.h"

using namespace fdmatch;

namespace {

struct ordering_case {
    int count;
    int threads;
    int slots;
};

// Covers no items at all, more workers than items, and fewer slots than workers (7 with 3, 15 with
// 1), where workers have to wait for a slot to come free.
const ordering_case ordering_cases[] = {
    {0, 2, 8},  {1, 1, 1}, {1, 15, 60}, {100, 1, 4},
    {100, 2, 8}, {100, 7, 3}, {500, 15, 60}, {37, 15, 1},
};

TEST(compute_in_order, hands_every_item_over_once_in_order_holding_no_more_than_its_slots) {
    for (const ordering_case& c : ordering_cases) {
        // Plain longs, not atomics: a worker writes a slot and the writer reads it, so the
        // executor's handover has to order the two.
        std::vector<long> slot_value(static_cast<std::size_t>(c.slots), -1);
        std::atomic<int> held{0};
        std::atomic<int> most_held{0};
        std::vector<int> emitted;
        compute_in_order(
            c.count, c.threads, c.slots,
            [&](int item, int worker, int slot) {
                EXPECT_GE(worker, 0);
                EXPECT_LT(worker, c.threads);
                // An item counts as held from the start of its computation until the end of its
                // emission.
                const int now = ++held;
                int most = most_held.load();
                // Raises the maximum to now. A failed exchange reloads most, so the loop also ends
                // when another worker has already stored a value at least as large.
                while (now > most && !most_held.compare_exchange_weak(most, now)) {
                }
                long v = item;
                // Uneven work, 0, 1000 or 2000 steps by item, so that later items can finish
                // before earlier ones.
                for (int k = 0; k < 1000 * (item % 3); ++k) v = (v * 7 + k) % 1000003;
                // The remainder v is below 1000003, so dividing by 1000003 gives the item back. A
                // slot overwritten too early by a later item would give that item's number
                // instead.
                slot_value[static_cast<std::size_t>(slot)] = item * 1000003L + v;
            },
            [&](int item, int slot) {
                // Slots are reused in turn: with 4 slots, item 5 goes in slot 1, which item 1 must
                // have left by then.
                EXPECT_EQ(slot, item % c.slots);
                EXPECT_EQ(slot_value[static_cast<std::size_t>(slot)] / 1000003L, item);
                emitted.push_back(item);
                --held;
            });
        ASSERT_EQ(static_cast<int>(emitted.size()), c.count)
            << c.count << " items, " << c.threads << " threads, " << c.slots << " slots";
        for (int k = 0; k < c.count; ++k) ASSERT_EQ(emitted[static_cast<std::size_t>(k)], k);
        EXPECT_LE(most_held.load(), c.slots) << c.threads << " threads, " << c.slots << " slots";
    }
}

TEST(compute_in_order, throws_the_first_failure_of_a_worker_or_of_the_writer_once_all_are_done) {
    for (const bool in_worker : {true, false}) {
        int emitted = 0;
        try {
            compute_in_order(
                200, 7, 28,
                [&](int item, int, int) {
                    // Earlier items may still be waiting to be handed over when this is thrown, so
                    // the count below is at most 50. When the writer itself throws at item 50,
                    // items 0 to 49 have gone before it and the count is exactly 50.
                    if (in_worker && item == 50) throw std::runtime_error("item 50");
                },
                [&](int item, int) {
                    if (!in_worker && item == 50) throw std::runtime_error("item 50");
                    ++emitted;
                });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 50");
        }
        // Nothing after the failing item is handed over.
        if (in_worker)
            EXPECT_LE(emitted, 50);
        else
            EXPECT_EQ(emitted, 50);
    }
}

TEST(executor, runs_every_item_once_on_a_worker_below_its_count_in_every_round) {
    for (const int threads : {1, 2, 5, 15}) {
        executor workers(threads);
        ASSERT_EQ(workers.threads(), threads);
        // The counts are not cleared between rounds: after round r each must be exactly r, so an
        // item lost or run twice shows up in the round where it happens.
        std::vector<std::atomic<int>> runs(37);
        for (int round = 1; round <= 20; ++round) {
            workers.for_each(37, [&](int item, int worker) {
                EXPECT_GE(worker, 0);
                EXPECT_LT(worker, threads);
                ++runs[static_cast<std::size_t>(item)];
            });
            for (std::size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i], round) << "item " << i << ", " << threads << " threads";
        }
    }
}

TEST(executor, throws_an_items_exception_once_the_round_is_done_and_serves_the_next) {
    for (const int threads : {1, 3}) {
        executor workers(threads);
        std::atomic<int> finished{0};
        EXPECT_THROW(workers.for_each(100,
                                      [&](int item, int) {
                                          if (item == 20) throw std::runtime_error("item 20");
                                          ++finished;
                                      }),
                     std::runtime_error);
        // Item 20 throws before it is counted, so 99 is the most that can finish.
        EXPECT_LT(finished, 100) << threads << " threads";
        // Safe to reset only because no worker is still running the failed round; a leftover item
        // would push the next count above 10.
        finished = 0;
        workers.for_each(10, [&](int, int) { ++finished; });
        EXPECT_EQ(finished, 10) << threads << " threads";
    }
}

// Thread starters that give `N` threads and then none, as a system out of
// threads or memory does.
template <int N>
std::thread give_only(std::function<void()> body) {
    // One count for each N and each calling thread, never reset: a second executor built on the
    // same thread would find the allowance already spent.
    thread_local int given = 0;
    if (given >= N) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++given;
    return std::thread(std::move(body));
}

// A different kind of exception from the one above, as bad_alloc is not a system_error; the
// executor has to cope with both.
std::thread out_of_memory(std::function<void()>) { throw std::bad_alloc(); }

TEST(executor, goes_on_with_the_threads_it_got_and_inline_with_none) {
    struct refusal_case {
        const char* name;
        thread_starter starter;
        int threads;
    };
    // A thread_local count: each case runs on a thread of its own.
    const refusal_case cases[] = {
        {"no thread", give_only<0>, 1},
        {"one thread, no better than none", give_only<1>, 1},
        {"three threads", give_only<3>, 3},
        {"no memory", out_of_memory, 1},
    };
    for (const refusal_case& c : cases) {
        std::thread([&c] {
            executor workers(8, c.starter);
            EXPECT_EQ(workers.threads(), c.threads) << c.name;
            const std::thread::id caller = std::this_thread::get_id();
            std::vector<int> emitted;
            // Chars rather than bools, as vector<bool> packs several items into one byte and
            // workers writing neighbouring items would race.
            std::vector<char> on_caller(40, 0);
            workers.in_order(
                40, 4,
                [&](int item, int worker, int) {
                    EXPECT_LT(worker, c.threads) << c.name;
                    on_caller[static_cast<std::size_t>(item)] = std::this_thread::get_id() == caller;
                },
                [&](int item, int) { emitted.push_back(item); });
            ASSERT_EQ(emitted.size(), 40u) << c.name;
            for (int k = 0; k < 40; ++k) EXPECT_EQ(emitted[static_cast<std::size_t>(k)], k) << c.name;
            // Inline means on the calling thread, and threads mean never on it.
            for (char here : on_caller) EXPECT_EQ(here != 0, c.threads == 1) << c.name;
        }).join();
    }
}

TEST(executor, computes_each_item_and_emits_it_before_the_next_at_one_thread) {
    executor workers(1);
    std::vector<int> calls;
    workers.in_order(
        5, 3, [&](int item, int worker, int) { calls.push_back(item * 10 + worker); },
        [&](int item, int) { calls.push_back(-item); });
    // Computing item i on worker 0 records 10i and emitting it records -i, so item 2 gives 20, -2.
    // The strict alternation shows that the spare slots are not used to compute ahead.
    EXPECT_EQ(calls, (std::vector<int>{0, 0, 10, -1, 20, -2, 30, -3, 40, -4}));
}

TEST(available_cores, follows_the_cpu_affinity_set_on_the_process) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    ASSERT_EQ(available_cores(), static_cast<int>(cpus.size()));
    // On a thread of its own, whose mask is narrowed to one and then two of
    // the allowed cores.
    std::thread([&] {
        for (const std::size_t keep : {std::size_t{1}, std::size_t{2}}) {
            // A machine that allows one core can't try two.
            if (cpus.size() < keep) continue;
            cpu_set_t narrowed;
            CPU_ZERO(&narrowed);
            for (std::size_t k = 0; k < keep; ++k) CPU_SET(cpus[k], &narrowed);
            // Process id 0 means the calling thread, so the rest of the test program keeps its own
            // mask.
            ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
            EXPECT_EQ(available_cores(), static_cast<int>(keep));
            // An executor asked for every core starts that many.
            EXPECT_EQ(executor(0).threads(), static_cast<int>(keep));
        }
    }).join();
}

}  // namespace
