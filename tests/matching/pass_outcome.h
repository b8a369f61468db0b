// A matching pass's result and trace text, and a bit-for-bit comparison of
// two of them: how a pass run some other way is held to the serial one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "matching/match_pass.h"

namespace fdmatch {

struct pass_outcome {
    std::unique_ptr<pass_result> result = std::make_unique<pass_result>();
    std::string trace;
};

inline ::testing::AssertionResult same_outcome(const pass_outcome& a, const pass_outcome& b) {
    const pass_result& x = *a.result;
    const pass_result& y = *b.result;
    if (x.cand_count != y.cand_count || x.map_count != y.map_count)
        return ::testing::AssertionFailure() << "list sizes differ";
    for (int i = 0; i < x.cand_count; ++i)
        for (int j = 0; j < x.map_count; ++j)
            if (std::memcmp(&x.pairs[i][j], &y.pairs[i][j], sizeof(pair_score)) != 0)
                return ::testing::AssertionFailure() << "pair " << i << "," << j << " differs";
    if (x.best_cand != y.best_cand || x.best_map != y.best_map ||
        std::memcmp(&x.best_score, &y.best_score, sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "best pair differs";
    if (a.trace != b.trace) return ::testing::AssertionFailure() << "traces differ";
    return ::testing::AssertionSuccess();
}

}  // namespace fdmatch
