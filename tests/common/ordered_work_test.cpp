// Work on several threads handed over in order: every item once and in
// order, never more held than there are slots, failures brought home.
#include "common/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace fdmatch;

namespace {

struct ordering_case {
    int count;
    int threads;
    int slots;
};

// The rows cover no items at all, more threads than items, more threads than slots, and a single
// slot shared by 15 threads.
const ordering_case ordering_cases[] = {
    {0, 2, 8},  {1, 1, 1}, {1, 15, 60}, {100, 1, 4},
    {100, 2, 8}, {100, 7, 3}, {500, 15, 60}, {37, 15, 1},
};

TEST(compute_in_order, hands_every_item_over_once_in_order_holding_no_more_than_its_slots) {
    for (const ordering_case& c : ordering_cases) {
        // Plain longs without a lock: the test relies on compute_in_order to finish a worker's
        // write to a slot before the writer reads it.
        std::vector<long> slot_value(static_cast<std::size_t>(c.slots), -1);
        std::atomic<int> held{0};
        std::atomic<int> most_held{0};
        std::vector<int> emitted;
        compute_in_order(
            c.count, c.threads, c.slots,
            [&](int item, int worker, int slot) {
                EXPECT_GE(worker, 0);
                EXPECT_LT(worker, c.threads);
                // An item counts as held from here until the writer has taken it, so finished
                // items still waiting for their turn are included.
                const int now = ++held;
                int most = most_held.load();
                // A failed exchange reloads most, so the loop ends once this thread's count is
                // stored or a higher one is already there.
                while (now > most && !most_held.compare_exchange_weak(most, now)) {
                }
                long v = item;
                // Items take 0, 1000 or 2000 rounds by turns, which lets later items finish before
                // earlier ones.
                for (int k = 0; k < 1000 * (item % 3); ++k) v = (v * 7 + k) % 1000003;
                // v stays below 1000003, so dividing by that number gives the item back: a slot
                // overwritten too early shows up as a wrong item.
                slot_value[static_cast<std::size_t>(slot)] = item * 1000003L + v;
            },
            [&](int item, int slot) {
                // With 3 slots, items 0, 3 and 6 share slot 0.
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
                    if (in_worker && item == 50) throw std::runtime_error("item 50");
                },
                [&](int item, int) {
                    // Thrown before the count goes up, so items 0 to 49 make exactly 50.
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

}  // namespace
