// The load's worker threads: every item once per round, however many
// rounds, and a job's exception handed to the caller after the round.
#include "polygon/range_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace fdmatch;

namespace {

TEST(range_workers, runs_every_item_once_in_every_round) {
    range_workers workers(5);
    ASSERT_EQ(workers.count(), 5);
    std::vector<std::atomic<int>> runs(37);
    for (int round = 1; round <= 50; ++round) {
        workers.for_each(37, [&](int item) { ++runs[static_cast<std::size_t>(item)]; });
        for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], round) << "item " << i;
    }
}

TEST(range_workers, gives_every_worker_its_own_range) {
    range_workers workers(4);
    std::vector<int> seen(4, 0);
    workers.run([&](int range) { seen[static_cast<std::size_t>(range)] += 1; });
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1}));
}

TEST(range_workers, throws_a_jobs_exception_once_the_round_is_done) {
    range_workers workers(3);
    std::atomic<int> finished{0};
    EXPECT_THROW(workers.run([&](int range) {
        if (range == 2) throw std::runtime_error("range 2");
        ++finished;
    }),
                 std::runtime_error);
    EXPECT_EQ(finished, 2);
    // The workers serve the next round as before.
    workers.for_each(10, [&](int) { ++finished; });
    EXPECT_EQ(finished, 12);
}

}  // namespace
