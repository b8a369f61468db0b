// Passes whose polygons and pairs are computed on workers equal the serial
// pass, result and trace, at any thread count.
#include "matching/worker_stages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "matching/hex_value_trace.h"
#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/pass_outcome.h"
#include "matching/trace_writer.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

// Runs the same matching pass over the bundled map and candidate files with one thread and then
// with 2, 7 and 15, and holds each threaded run to the serial one bit for bit. Each run builds its
// own workspace, lists, workers and trace, so the runs share only the fit object and the input
// files.
const std::string examples = FDMATCH_SOURCE_DIR "/examples/";

// The first pass over the bundled examples, traced or not, on `threads`.
pass_outcome run_pass(const pair_fit& fit, bool traced, int threads) {
    const auto ws = std::make_unique<workspace>();
    const polylist_ptr maps = new_polylist();
    const polylist_ptr candidates = new_polylist();
    load_polygons(*maps, (examples + "map.txt").c_str());
    load_polygons(*candidates, (examples + "candidates.txt").c_str());
    pass_workers workers(threads);
    splitting_hex_trace trace;
    pass_outcome outcome;
    *outcome.result = match_pass(*candidates, *maps, fit, *ws, traced ? &trace : nullptr, &workers);
    // The trace object ends with this call, so its text moves into the outcome. An untraced pass
    // is given a null pointer and adds nothing to it.
    outcome.trace = trace.text;
    return outcome;
}

TEST(threaded_pass, pairs_scored_on_2_7_and_15_workers_equal_the_serial_pass) {
    const classic_pair_fit classic;
    const robust_pair_fit robust(32);
    struct fit_case {
        const char* name;
        // A reference, so the fits must be declared before the table and outlive it.
        const pair_fit& fit;
        bool traced;
    };
    const fit_case cases[] = {{"classic, traced", classic, true},
                              {"classic", classic, false},
                              {"robust", robust, false}};
    for (const fit_case& c : cases) {
        const pass_outcome serial = run_pass(c.fit, c.traced, 1);
        // Without a best pair the comparisons below would prove little: two passes that both found
        // nothing would also be equal.
        ASSERT_GE(serial.result->best_cand, 0) << c.name;
        if (c.traced) {
            // Likewise, two empty traces would compare equal, so the serial one must hold some
            // scoring text.
            ASSERT_NE(serial.trace.find("score"), std::string::npos);
        }
        for (const int threads : {2, 7, 15})
            EXPECT_TRUE(same_outcome(run_pass(c.fit, c.traced, threads), serial))
                << c.name << ", " << threads << " threads";
    }
}

}  // namespace
