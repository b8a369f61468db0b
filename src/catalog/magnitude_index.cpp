// Why the walk's order is the scan's. Every entry's key is a lower bound
// on the bound of each map outline below it, and a map outline's own entry
// carries its bound computed as the scan computes it. A node's key comes
// from the triangle inequality, |q - x| >= max(|q - v| - far, near - |q - v|)
// for x in a child whose rows lie between near and far from the vantage
// point v, turned into a cosine by q.x = (|q|^2 + |x|^2 - |q - x|^2) / 2, and
// raised by dot_slack so that it stays above the single-precision dot the
// bound is taken of. Nodes pop before map outlines of the same key, so when
// a map outline pops every node left holds only larger bounds: outlines
// come out by (bound, index), the first time an outline comes out being its
// lowest bound over the queries and levels.
#include "catalog/magnitude_index.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "catalog/magnitude_bound.h"
#include "common/executor.h"

namespace fdmatch {
namespace {

// Rows at most this many share a leaf, scanned as the brute force would.
constexpr std::uint32_t LEAF_SIZE = 12;
// Above the single-precision dot's rounding: the eight running sums of at
// most 2K / 8 products each, and their three pairwise additions, of unit
// vectors err by under (2K / 8 + 3) 2^-24 (1 + 1e-6); twice the 2K + 8
// rounding steps leaves room for the double distances' rounding too.
double dot_slack(std::size_t width) {
    return 2.0 * static_cast<double>(width + 8) * 0x1p-24;
}

double distance(const float* a, const float* b, std::size_t n) {
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = static_cast<double>(a[k]) - static_cast<double>(b[k]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

double squared_norm(const float* a, std::size_t n) {
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += static_cast<double>(a[k]) * static_cast<double>(a[k]);
    return sum;
}

bool pops_later(const nearest_walk::entry& a, const nearest_walk::entry& b) {
    if (a.key != b.key) return a.key > b.key;
    if (a.is_map != b.is_map) return a.is_map > b.is_map;
    return a.id > b.id;
}

}  // namespace

magnitude_index::magnitude_index(const map_catalogue& maps, unsigned threads)
    : maps_(&maps), width_(2 * static_cast<std::size_t>(std::max(maps.harmonics(), 0))) {
    const int levels = static_cast<int>(LEVEL_COUNT);
    const std::size_t wanted = threads ? threads : static_cast<std::size_t>(available_cores());
    executor workers(static_cast<int>(std::min(wanted, LEVEL_COUNT)));
    std::vector<std::vector<double>> distances(static_cast<std::size_t>(workers.threads()));
    workers.for_each(levels, [&](int l, int worker) {
        const std::size_t level = static_cast<std::size_t>(l);
        tree& t = trees_[level];
        for (std::size_t m = 0; m < maps.size(); ++m)
            if (maps.shape(0, m).usable) {
                t.items.push_back(static_cast<std::uint32_t>(m));
                t.max_norm = std::max(t.max_norm, squared_norm(maps.magnitudes(level, m), width_));
            }
        std::vector<double>& scratch = distances[static_cast<std::size_t>(worker)];
        scratch.resize(t.items.size());
        if (!t.items.empty()) build(t, level, 0, static_cast<std::uint32_t>(t.items.size()), scratch);
    });
}

std::int32_t magnitude_index::build(tree& t, std::size_t level, std::uint32_t begin,
                                    std::uint32_t end, std::vector<double>& distances) {
    const std::int32_t at = static_cast<std::int32_t>(t.nodes.size());
    t.nodes.emplace_back();
    t.nodes.back().begin = begin;
    t.nodes.back().end = end;
    if (end - begin <= LEAF_SIZE) return at;
    const auto row = [&](std::uint32_t j) { return maps_->magnitudes(level, t.items[j]); };
    // The vantage point: the row farthest from the first, near the rim of
    // the rows, where its distances spread the most.
    std::uint32_t farthest = begin;
    double widest = -1;
    for (std::uint32_t j = begin; j < end; ++j) {
        const double d = distance(row(begin), row(j), width_);
        if (d > widest) widest = d, farthest = j;
    }
    std::swap(t.items[begin], t.items[farthest]);
    for (std::uint32_t j = begin + 1; j < end; ++j) distances[j] = distance(row(begin), row(j), width_);
    // Split the rest at the median distance, ties by map index, so that the
    // tree is the same on every platform.
    std::vector<std::pair<double, std::uint32_t>> keyed;
    keyed.reserve(end - begin - 1);
    for (std::uint32_t j = begin + 1; j < end; ++j) keyed.emplace_back(distances[j], t.items[j]);
    const std::size_t half = keyed.size() / 2;
    std::nth_element(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(half), keyed.end());
    const std::uint32_t middle = begin + 1 + static_cast<std::uint32_t>(half);
    for (std::uint32_t j = begin + 1; j < end; ++j) {
        t.items[j] = keyed[j - begin - 1].second;
        distances[j] = keyed[j - begin - 1].first;
    }
    double near[2] = {distances[begin + 1], distances[middle]};
    double far[2] = {near[0], near[1]};
    for (std::uint32_t j = begin + 1; j < end; ++j) {
        const int c = j < middle ? 0 : 1;
        near[c] = std::min(near[c], distances[j]);
        far[c] = std::max(far[c], distances[j]);
    }
    const std::int32_t inner = begin + 1 < middle ? build(t, level, begin + 1, middle, distances) : -1;
    const std::int32_t outer = build(t, level, middle, end, distances);
    node& n = t.nodes[static_cast<std::size_t>(at)];
    n.children[0] = inner;
    n.children[1] = outer;
    for (int c = 0; c < 2; ++c) n.near[c] = near[c], n.far[c] = far[c];
    return at;
}

void magnitude_index::start(const float* const* queries, std::size_t query_count,
                            const std::size_t* levels, std::size_t level_count,
                            nearest_walk& walk) const {
    walk.heap.clear();
    walk.rows_read = 0;
    walk.query_count = std::min<std::size_t>(query_count, 2);
    walk.level_count = std::min<std::size_t>(level_count, 2);
    for (std::size_t q = 0; q < walk.query_count; ++q) {
        walk.queries[q] = queries[q];
        walk.query_norms[q] = squared_norm(queries[q], width_);
    }
    for (std::size_t l = 0; l < walk.level_count; ++l) walk.levels[l] = levels[l];
    if (walk.yielded.size() != maps_->size() || walk.stamp == UINT32_MAX) {
        walk.yielded.assign(maps_->size(), 0);
        walk.stamp = 0;
    }
    ++walk.stamp;
    for (std::size_t q = 0; q < walk.query_count; ++q)
        for (std::size_t l = 0; l < walk.level_count; ++l)
            if (!trees_[walk.levels[l]].nodes.empty()) push_node(walk, q, l, 0, 0.0);
}

double magnitude_index::exact_key(const nearest_walk& walk, std::size_t query,
                                  std::size_t level_slot, std::uint32_t map) const {
    return bound_of(
        magnitude_dot(walk.queries[query], maps_->magnitudes(walk.levels[level_slot], map), width_));
}

void magnitude_index::push_node(nearest_walk& walk, std::size_t query, std::size_t level_slot,
                                std::int32_t at, double key) const {
    walk.heap.push_back({key, static_cast<std::uint32_t>(at), 0, static_cast<std::uint8_t>(query),
                         static_cast<std::uint8_t>(level_slot)});
    std::push_heap(walk.heap.begin(), walk.heap.end(), pops_later);
}

bool magnitude_index::next(nearest_walk& walk, double& bound, std::size_t& map) const {
    const auto push_map = [&](std::size_t query, std::size_t level_slot, std::uint32_t m) {
        if (walk.yielded[m] == walk.stamp) return;
        ++walk.rows_read;
        walk.heap.push_back({exact_key(walk, query, level_slot, m), m, 1,
                             static_cast<std::uint8_t>(query), static_cast<std::uint8_t>(level_slot)});
        std::push_heap(walk.heap.begin(), walk.heap.end(), pops_later);
    };
    while (!walk.heap.empty()) {
        std::pop_heap(walk.heap.begin(), walk.heap.end(), pops_later);
        const nearest_walk::entry e = walk.heap.back();
        walk.heap.pop_back();
        if (e.is_map) {
            if (walk.yielded[e.id] == walk.stamp) continue;  // came out already, lower
            walk.yielded[e.id] = walk.stamp;
            bound = e.key;
            map = e.id;
            return true;
        }
        const std::size_t level = walk.levels[e.level_slot];
        const tree& t = trees_[level];
        const node& n = t.nodes[e.id];
        if (n.children[1] < 0) {
            for (std::uint32_t j = n.begin; j < n.end; ++j) push_map(e.query, e.level_slot, t.items[j]);
            continue;
        }
        const std::uint32_t vantage = t.items[n.begin];
        push_map(e.query, e.level_slot, vantage);
        ++walk.rows_read;
        const double d = distance(walk.queries[e.query], maps_->magnitudes(level, vantage), width_);
        for (int c = 0; c < 2; ++c) {
            if (n.children[c] < 0) continue;
            const double gap = std::max({0.0, d - n.far[c], n.near[c] - d});
            const double cosine = (walk.query_norms[e.query] + t.max_norm - gap * gap) / 2 + dot_slack(width_);
            push_node(walk, e.query, e.level_slot, n.children[c], std::max(e.key, bound_of(cosine)));
        }
    }
    return false;
}

std::size_t magnitude_index::memory_bytes() const {
    std::size_t bytes = 0;
    for (const tree& t : trees_)
        bytes += t.nodes.capacity() * sizeof(node) + t.items.capacity() * sizeof(std::uint32_t);
    return bytes;
}

}  // namespace fdmatch
