// Integer vectors addressed from a chosen first index.
#pragma once

#include <cstdlib>
#include <memory>

// Owns one block of ints; index first_index() addresses its first element.
class int_vector {
public:
    int_vector() = default;
    int& operator[](long i) const { return block_[i - first_]; }
    bool empty() const { return block_ == nullptr; }
    long first_index() const { return first_; }

private:
    friend int_vector ivector(long nl, long nh);
    struct free_block {
        void operator()(int* p) const { std::free(p); }
    };
    std::unique_ptr<int[], free_block> block_;
    long first_ = 0;
};

// A vector of nh - nl + 2 ints usable at indexes nl - 1 .. nh, nothing
// initialised. When the block can't be had it prints "ivec alloc err" (no
// line end) on the console and returns an empty vector; the run goes on.
int_vector ivector(long nl, long nh);
