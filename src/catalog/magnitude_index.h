// A vantage-point tree per level over the catalogue's unit magnitude rows,
// for catalogues too large to scan for every candidate: a best-first walk
// hands out map outlines in increasing magnitude bound, exactly the order
// the scan's sort gives, reading a share of the rows that shrinks as the
// catalogue grows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog/map_catalogue.h"

namespace fdmatch {

// One walk's state; a thread's own, reused from walk to walk.
struct nearest_walk {
    struct entry {
        double key;           // a lower bound on the bound of every map outline below
        std::uint32_t id;     // a node, or a map outline
        std::uint8_t is_map;  // nodes before map outlines of the same key
        std::uint8_t query;
        std::uint8_t level_slot;
    };
    std::vector<entry> heap;
    std::array<const float*, 2> queries{};
    std::array<double, 2> query_norms{};  // squared
    std::size_t query_count = 0;
    std::array<std::size_t, 2> levels{};
    std::size_t level_count = 0;
    // yielded[m] == stamp: map outline m was handed out by this walk.
    std::vector<std::uint32_t> yielded;
    std::uint32_t stamp = 0;
    std::size_t rows_read = 0;  // by this walk, for measuring how much it saves
};

class magnitude_index {
public:
    // Built once the catalogue is complete; read-only afterwards, so any
    // number of threads may walk it at once. `maps` must outlive it and not
    // change. The levels' trees are built on up to `threads` threads (0:
    // every core); the trees are the same for every count.
    explicit magnitude_index(const map_catalogue& maps, unsigned threads = 1);

    // Starts a walk for query unit vectors (2K floats each, at most two)
    // against the map outlines at `levels` (at most two).
    void start(const float* const* queries, std::size_t query_count, const std::size_t* levels,
               std::size_t level_count, nearest_walk& walk) const;
    // The next usable map outline by (bound, index), its bound being the
    // lowest bound_of(magnitude_dot(query, row)) over the queries and
    // levels, computed as the scan computes it; false when none is left.
    bool next(nearest_walk& walk, double& bound, std::size_t& map) const;

    std::size_t memory_bytes() const;

private:
    struct node {
        // A leaf: items_[begin, end). Otherwise: the vantage point
        // items_[begin], children[0] holding the rows nearer it than
        // children[1], each child's rows at distances [near[c], far[c]].
        std::uint32_t begin = 0, end = 0;
        std::int32_t children[2] = {-1, -1};
        double near[2] = {0, 0}, far[2] = {0, 0};
    };
    struct tree {
        std::vector<node> nodes;  // nodes[0] the root, when any
        std::vector<std::uint32_t> items;
        double max_norm = 0;  // the largest squared row norm
    };
    std::int32_t build(tree& t, std::size_t level, std::uint32_t begin, std::uint32_t end,
                       std::vector<double>& distances);
    double exact_key(const nearest_walk& walk, std::size_t query, std::size_t level_slot,
                     std::uint32_t map) const;
    void push_node(nearest_walk& walk, std::size_t query, std::size_t level_slot, std::int32_t node,
                   double key) const;

    const map_catalogue* maps_;
    std::size_t width_;
    std::array<tree, LEVEL_COUNT> trees_;
};

}  // namespace fdmatch
