// Integer vector allocation; a failure is reported but not fatal.
#include "matrix/ivector.h"

#include <cstdint>
#include <limits>

#include "common/console.h"

int_vector ivector(long nl, long nh) {
    int_vector v;
    // nh - nl + 2 elements, counted in unsigned arithmetic so that no pair of
    // bounds overflows.
    const bool valid = nl > std::numeric_limits<long>::min() && nh >= nl - 1;
    const std::uint64_t count =
        valid ? static_cast<std::uint64_t>(nh) - static_cast<std::uint64_t>(nl) + 2 : 0;
    if (valid && count != 0 && count <= std::numeric_limits<std::size_t>::max() / sizeof(int)) {
        v.block_.reset(static_cast<int*>(std::malloc(static_cast<std::size_t>(count) * sizeof(int))));
    }
    if (v.block_ == nullptr) {
        console.text("ivec alloc err");
        return v;
    }
    v.first_ = nl - 1;
    return v;
}
