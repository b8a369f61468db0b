#include "catalog/ring_simplification.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>

namespace fdmatch {

std::vector<point2> simplified_ring(const std::vector<point2>& ring, std::size_t target) {
    const std::size_t n = ring.size();
    if (target < 3) target = 3;
    if (n <= target) return ring;
    std::vector<std::size_t> before(n), after(n);
    std::vector<std::uint32_t> version(n, 0);
    std::vector<bool> gone(n, false);
    for (std::size_t j = 0; j < n; ++j) {
        before[j] = (j + n - 1) % n;
        after[j] = (j + 1) % n;
    }
    const auto area = [&](std::size_t j) {
        const point2& a = ring[before[j]];
        const point2& b = ring[j];
        const point2& c = ring[after[j]];
        return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    };
    struct entry {
        double area;
        std::size_t index;
        std::uint32_t version;
        bool operator>(const entry& o) const { return area != o.area ? area > o.area : index > o.index; }
    };
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
    for (std::size_t j = 0; j < n; ++j) queue.push({area(j), j, 0});
    std::size_t left = n;
    while (left > target) {
        const entry top = queue.top();
        queue.pop();
        // An entry from before a neighbour went is stale; its fresh one is queued.
        if (gone[top.index] || top.version != version[top.index]) continue;
        gone[top.index] = true;
        --left;
        const std::size_t p = before[top.index], q = after[top.index];
        after[p] = q;
        before[q] = p;
        queue.push({area(p), p, ++version[p]});
        queue.push({area(q), q, ++version[q]});
    }
    std::vector<point2> out;
    out.reserve(target);
    for (std::size_t j = 0; j < n; ++j)
        if (!gone[j]) out.push_back(ring[j]);
    return out;
}

}  // namespace fdmatch
