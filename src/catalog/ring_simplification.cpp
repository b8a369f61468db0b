/*
 * Thins a closed ring to a target count of vertices in two ways, each keeping a subset of the
 * input points, unmoved and in ring order. One starts from the whole ring and repeatedly drops the
 * vertex that spans the least area with its surviving neighbours; the other starts from two
 * vertices and repeatedly adds the one farthest from its chord. Both take the next vertex from a
 * priority queue and settle ties by the lower index, so the result doesn't depend on heap order.
 */
#include "catalog/ring_simplification.h"

#include <algorithm>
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
    // Twice the area of the triangle j makes with its current neighbours; the factor leaves the
    // order unchanged. For (0,0), (1,1), (2,0) it gives |0 - 2| = 2.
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
    // Each surviving vertex has one entry of its current version queued, so the queue can't run
    // dry here.
    while (left > target) {
        const entry top = queue.top();
        queue.pop();
        // An entry from before a neighbour went is stale; its fresh one is queued.
        if (gone[top.index] || top.version != version[top.index]) continue;
        gone[top.index] = true;
        --left;
        const std::size_t p = before[top.index], q = after[top.index];
        // Relink before the areas below are taken, as they read these links.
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

std::vector<point2> farthest_point_ring(const std::vector<point2>& ring, std::size_t target) {
    const std::size_t n = ring.size();
    if (target < 3) target = 3;
    if (n <= target) return ring;
    const auto distance_from_chord = [&](std::size_t j, std::size_t a, std::size_t b) {
        const double dx = ring[b].x - ring[a].x, dy = ring[b].y - ring[a].y;
        const double wx = ring[j].x - ring[a].x, wy = ring[j].y - ring[a].y;
        const double dd = dx * dx + dy * dy;
        // Coincident ends give no direction to project on, so the distance to that point serves.
        if (!(dd > 0)) return std::hypot(wx, wy);
        // Clamping measures to the segment, not its line: from (6,0) to the chord (0,0)-(4,0), u
        // falls from 1.5 to 1 and the distance is 2, not 0.
        const double u = std::clamp((wx * dx + wy * dy) / dd, 0.0, 1.0);
        return std::hypot(wx - u * dx, wy - u * dy);
    };
    struct stretch {
        double distance;
        std::size_t farthest;
        std::size_t from, to;  // kept ends; the stretch runs from..to round the ring
        bool operator<(const stretch& o) const {
            return distance != o.distance ? distance < o.distance : farthest > o.farthest;
        }
    };
    const auto stretch_of = [&](std::size_t from, std::size_t to) {
        // A distance of -1 survives only if no vertex lies between the ends.
        stretch s{-1, from, from, to};
        for (std::size_t j = (from + 1) % n; j != to; j = (j + 1) % n) {
            const double d = distance_from_chord(j, from, to);
            if (d > s.distance || (d == s.distance && j < s.farthest)) {
                s.distance = d;
                s.farthest = j;
            }
        }
        return s;
    };
    std::vector<bool> kept(n, false);
    kept[0] = true;
    std::size_t far = 0;
    // Starting below zero makes far nonzero even if all points coincide, so two distinct vertices
    // are kept.
    double far_distance = -1;
    for (std::size_t j = 1; j < n; ++j) {
        const double d = std::hypot(ring[j].x - ring[0].x, ring[j].y - ring[0].y);
        if (d > far_distance) {
            far_distance = d;
            far = j;
        }
    }
    kept[far] = true;
    std::priority_queue<stretch> queue;
    queue.push(stretch_of(0, far));
    queue.push(stretch_of(far, 0));
    std::size_t count = 2;
    while (count < target && !queue.empty()) {
        const stretch top = queue.top();
        queue.pop();
        if (top.distance < 0) continue;  // no vertex inside
        kept[top.farthest] = true;
        ++count;
        // A stretch's distances depend on its own ends alone, so splitting one leaves the other
        // queued entries valid.
        queue.push(stretch_of(top.from, top.farthest));
        queue.push(stretch_of(top.farthest, top.to));
    }
    std::vector<point2> out;
    for (std::size_t j = 0; j < n; ++j)
        if (kept[j]) out.push_back(ring[j]);
    return out;
}

}  // namespace fdmatch
