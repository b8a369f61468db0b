// Matching passes on several threads at once, each with its own lists,
// workspace and trace writer, give exactly what the same passes give one
// after the other: nothing a pass writes is shared.
#include "matching/match_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "matching/hex_value_trace.h"
#include "matching/pair_fit.h"
#include "matching/pass_outcome.h"
#include "matching/trace_writer.h"
#include "matching/workspace.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

// Runs a table of matching jobs one after the other, then again with a thread for each job, and
// compares the outcomes pass by pass. Every run builds its fits, workspace, polygon lists and
// trace as locals, so concurrent runs have in common only the constant job table and the input
// files. The serial outcomes are computed first and serve as the expected values.
const std::string examples = FDMATCH_SOURCE_DIR "/examples/";
const std::string outlines = FDMATCH_FIXTURES "/e2e/matching/";

struct pass_job {
    std::string map_file;
    std::string candidate_file;
    bool robust;
    bool traced;
};

// Both passes of a run, the second with the roles exchanged, on storage of
// the job's own.
std::vector<pass_outcome> run(const pass_job& job) {
    const classic_pair_fit classic;
    const robust_pair_fit robust(32);
    // The cast gives both branches the common base type, so the reference binds to one of the two
    // locals without copying it; both outlive the loop.
    const pair_fit& fit = job.robust ? static_cast<const pair_fit&>(robust) : classic;
    const auto ws = std::make_unique<workspace>();
    const polylist_ptr maps = new_polylist();
    const polylist_ptr candidates = new_polylist();
    splitting_hex_trace trace;
    std::vector<pass_outcome> outcomes(2);
    for (int pass = 0; pass < 2; ++pass) {
        // Both lists are loaded again for the second pass, because matching works on the lists it
        // is handed and the roles are now exchanged.
        load_polygons(*maps, (pass == 0 ? job.map_file : job.candidate_file).c_str());
        load_polygons(*candidates, (pass == 0 ? job.candidate_file : job.map_file).c_str());
        // The trace only appends, so without this the second outcome would also carry the first
        // pass's lines.
        trace.text.clear();
        *outcomes[pass].result =
            match_pass(*candidates, *maps, fit, *ws, job.traced ? &trace : nullptr);
        outcomes[pass].trace = trace.text;
    }
    return outcomes;
}

TEST(concurrent_passes, classic_and_robust_passes_on_four_threads_equal_the_serial_runs) {
    const pass_job jobs[] = {
        {examples + "map.txt", examples + "candidates.txt", false, true},
        {examples + "map.txt", examples + "candidates.txt", true, false},
        {outlines + "outlines.txt", outlines + "outline_turned_30_scaled_2.txt", false, false},
        {outlines + "outlines.txt", outlines + "outline_turned_30_scaled_2.txt", true, true},
    };
    constexpr int JOBS = sizeof jobs / sizeof jobs[0];

    std::vector<pass_outcome> serial[JOBS];
    for (int k = 0; k < JOBS; ++k) serial[k] = run(jobs[k]);
    // Guards against an empty comparison: two runs that traced nothing or matched nothing would
    // also be equal.
    ASSERT_FALSE(serial[0][0].trace.empty());
    ASSERT_GE(serial[0][0].result->best_cand, 0);
    ASSERT_GE(serial[1][0].result->best_cand, 0);

    std::vector<pass_outcome> concurrent[JOBS];
    std::vector<std::thread> threads;
    for (int k = 0; k < JOBS; ++k)
        threads.emplace_back([&concurrent, &jobs, k] { concurrent[k] = run(jobs[k]); });
    // Every thread must be joined before its outcomes are read below.
    for (std::thread& t : threads) t.join();

    for (int k = 0; k < JOBS; ++k)
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(same_outcome(concurrent[k][pass], serial[k][pass]))
                << "job " << k << ", pass " << pass + 1;
}

}  // namespace
