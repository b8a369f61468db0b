// The degradations the identification benchmark applies to a map outline to
// make a candidate: a random similarity, start point and direction, a new
// tracing, noise, simplification and a cut-away arc.
//
// Every random choice comes from the std::mt19937_64 handed in, turned into
// numbers here rather than by the standard library's distributions, whose
// algorithms differ between implementations: the same seed gives the same
// candidates everywhere. Rings are closed; a last point repeating the first
// is dropped on the way in (strip_closing_point) and never written back.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <utility>
#include <random>
#include <vector>

#include "common/outline.h"

namespace fdmatch {

// ------------------------------------------------------------ random numbers

// Uniform in [0, 1), from the top 53 bits.
inline double uniform_unit(std::mt19937_64& rng) {
    return static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
}

inline double uniform_between(std::mt19937_64& rng, double low, double high) {
    return low + (high - low) * uniform_unit(rng);
}

// Uniform in [0, count); count > 0.
inline std::size_t uniform_index(std::mt19937_64& rng, std::size_t count) {
    const auto index = static_cast<std::size_t>(uniform_unit(rng) * static_cast<double>(count));
    return index < count ? index : count - 1;
}

// Standard normal by Box-Muller; the first factor is in (0, 1] so its log is finite.
inline double standard_normal(std::mt19937_64& rng) {
    const double radius_factor = 1.0 - uniform_unit(rng);
    const double angle = 6.283185307179586 * uniform_unit(rng);
    return std::sqrt(-2.0 * std::log(radius_factor)) * std::cos(angle);
}

// One well-mixed seed per (base, scenario, candidate), so that a candidate's
// degradation does not depend on which others were made before it.
inline std::uint64_t mixed_seed(std::uint64_t base, std::uint64_t scenario, std::uint64_t candidate) {
    std::uint64_t z = base;
    for (const std::uint64_t part : {scenario, candidate}) {
        z += 0x9e3779b97f4a7c15ULL + part;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
    }
    return z;
}

// ------------------------------------------------------------ measures

inline std::vector<point2> strip_closing_point(std::vector<point2> ring) {
    while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
    return ring;
}

inline double distance_between(const point2& a, const point2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Length of the closed ring, closing edge included.
inline double ring_perimeter(const std::vector<point2>& ring) {
    double length = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) length += distance_between(ring[i], ring[(i + 1) % ring.size()]);
    return length;
}

// The size noise is measured against: the root mean square distance of the
// outline from its centroid, both taken uniformly along the boundary curve
// (not over the vertices), so that it is the same however the ring is traced.
// A circle's size is its radius.
inline double outline_size(const std::vector<point2>& ring) {
    const std::size_t n = ring.size();
    double total = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const point2& a = ring[i];
        const point2& b = ring[(i + 1) % n];
        const double length = distance_between(a, b);
        total += length;
        cx += length * 0.5 * (a.x + b.x);
        cy += length * 0.5 * (a.y + b.y);
    }
    if (total == 0.0) return 0.0;
    cx /= total;
    cy /= total;
    double mean_square = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const point2& a = ring[i];
        const point2& b = ring[(i + 1) % n];
        const double ax = a.x - cx;
        const double ay = a.y - cy;
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        // The mean of |a + t e - c|^2 over t in [0, 1].
        const double edge_mean = ax * ax + ay * ay + (ax * ex + ay * ey) + (ex * ex + ey * ey) / 3.0;
        mean_square += distance_between(a, b) * edge_mean;
    }
    return std::sqrt(mean_square / total);
}

// ------------------------------------------------------------ similarity

// x' = scale * R(rotation) * x + shift, rotation counter-clockwise in radians.
struct placed_similarity {
    double scale = 1.0;
    double rotation = 0.0;
    double shift_x = 0.0;
    double shift_y = 0.0;
};

inline std::vector<point2> apply_similarity(const std::vector<point2>& ring, const placed_similarity& t) {
    const double c = t.scale * std::cos(t.rotation);
    const double s = t.scale * std::sin(t.rotation);
    std::vector<point2> out;
    out.reserve(ring.size());
    for (const point2& p : ring) out.push_back(point2{c * p.x - s * p.y + t.shift_x, s * p.x + c * p.y + t.shift_y});
    return out;
}

// Rotation uniform in [-pi, pi), scale log-uniform in [0.3, 3], each shift
// component uniform within ten times `size` either way.
inline placed_similarity random_similarity(std::mt19937_64& rng, double size) {
    placed_similarity t;
    t.rotation = uniform_between(rng, -3.141592653589793, 3.141592653589793);
    t.scale = std::exp(uniform_between(rng, std::log(0.3), std::log(3.0)));
    t.shift_x = uniform_between(rng, -10.0 * size, 10.0 * size);
    t.shift_y = uniform_between(rng, -10.0 * size, 10.0 * size);
    return t;
}

// ------------------------------------------------------------ order

// The same ring starting at vertex `start`.
inline std::vector<point2> start_at(const std::vector<point2>& ring, std::size_t start) {
    std::vector<point2> out(ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
    return out;
}

inline std::vector<point2> random_start(const std::vector<point2>& ring, std::mt19937_64& rng) {
    return ring.empty() ? ring : start_at(ring, uniform_index(rng, ring.size()));
}

inline std::vector<point2> reversed_traversal(std::vector<point2> ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// ------------------------------------------------------------ tracing

// Walks the closed ring and returns the points at the given arc lengths,
// which must be ascending and within [0, perimeter).
inline std::vector<point2> points_at_arc_lengths(const std::vector<point2>& ring,
                                                 const std::vector<double>& arc_lengths) {
    std::vector<point2> out;
    out.reserve(arc_lengths.size());
    const std::size_t n = ring.size();
    std::size_t edge = 0;
    double edge_start = 0.0;
    double edge_length = distance_between(ring[0], ring[1 % n]);
    for (const double s : arc_lengths) {
        while (s > edge_start + edge_length && edge + 1 < n) {
            edge_start += edge_length;
            ++edge;
            edge_length = distance_between(ring[edge], ring[(edge + 1) % n]);
        }
        const point2& a = ring[edge];
        const point2& b = ring[(edge + 1) % n];
        const double t = edge_length > 0.0 ? std::min(1.0, std::max(0.0, (s - edge_start) / edge_length)) : 0.0;
        out.push_back(point2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
    return out;
}

// Re-traces the ring through `count` points, the i-th at arc length
// (i + 0.5 + j_i) * perimeter / count shifted by one random offset, with j_i
// uniform in [-0.4, 0.4): none of the original vertices survives, and the
// spacing is uneven, as a different digitisation of the same shape would be.
inline std::vector<point2> jittered_retrace(const std::vector<point2>& ring, std::size_t count,
                                            std::mt19937_64& rng) {
    const double perimeter = ring_perimeter(ring);
    const double step = perimeter / static_cast<double>(count);
    const double offset = uniform_unit(rng) * step;
    std::vector<double> arc_lengths;
    arc_lengths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double s = (static_cast<double>(i) + 0.5 + uniform_between(rng, -0.4, 0.4)) * step + offset;
        arc_lengths.push_back(s < perimeter ? s : s - perimeter);
    }
    // The offset can carry the last few past the end; they wrap to the front.
    std::rotate(arc_lengths.begin(),
                std::is_sorted_until(arc_lengths.begin(), arc_lengths.end()), arc_lengths.end());
    return points_at_arc_lengths(ring, arc_lengths);
}

// ------------------------------------------------------------ noise

// Adds independent Gaussian noise to both coordinates of every vertex, with
// standard deviation `share` times outline_size (0.05: 5 % of the size).
inline std::vector<point2> with_gaussian_noise(std::vector<point2> ring, double share, std::mt19937_64& rng) {
    if (share <= 0.0) return ring;
    const double sigma = share * outline_size(ring);
    for (point2& p : ring) {
        p.x += sigma * standard_normal(rng);
        p.y += sigma * standard_normal(rng);
    }
    return ring;
}

// ------------------------------------------------------------ simplification

// Two simplifications to an exact vertex count, keeping a subset of the
// vertices in their order.


// Visvalingam-Whyatt run to a vertex count: removes, one at a time, the vertex whose triangle with
// its two neighbours has the least area, until `target` vertices (at least 3)
// remain. Ties go to the lower index, so the result is fully determined.
inline std::vector<point2> visvalingam_simplified_to(const std::vector<point2>& ring, std::size_t target) {
    const std::size_t n = ring.size();
    target = std::max<std::size_t>(target, 3);
    if (n <= target) return ring;
    std::vector<std::size_t> prev(n);
    std::vector<std::size_t> next(n);
    std::vector<bool> removed(n, false);
    std::vector<std::uint64_t> version(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    auto area_at = [&](std::size_t i) {
        const point2& a = ring[prev[i]];
        const point2& b = ring[i];
        const point2& c = ring[next[i]];
        return 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    };
    struct entry {
        double area;
        std::size_t index;
        std::uint64_t version;
        bool operator>(const entry& other) const {
            return area != other.area ? area > other.area : index > other.index;
        }
    };
    std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
    for (std::size_t i = 0; i < n; ++i) queue.push(entry{area_at(i), i, 0});
    std::size_t left = n;
    while (left > target) {
        const entry top = queue.top();
        queue.pop();
        // Entries made before a neighbour went are stale; the fresh one follows.
        if (removed[top.index] || top.version != version[top.index]) continue;
        removed[top.index] = true;
        --left;
        const std::size_t p = prev[top.index];
        const std::size_t q = next[top.index];
        next[p] = q;
        prev[q] = p;
        for (const std::size_t neighbour : {p, q}) queue.push(entry{area_at(neighbour), neighbour, ++version[neighbour]});
    }
    std::vector<point2> out;
    out.reserve(target);
    for (std::size_t i = 0; i < n; ++i)
        if (!removed[i]) out.push_back(ring[i]);
    return out;
}

inline double distance_to_segment(const point2& p, const point2& a, const point2& b) {
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    const double length_sq = ex * ex + ey * ey;
    double t = length_sq > 0.0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / length_sq : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

// Douglas-Peucker run to a vertex count: from the vertex farthest from
// vertex 0 and the vertex farthest from that, repeatedly keeps the vertex
// farthest from the chord over the run of dropped vertices it lies in, until
// `target` vertices (at least 3) are kept. Each vertex kept is the worst
// error left at its turn, so the outline's extremes stay; Visvalingam-Whyatt
// at a dozen vertices keeps the area but can lose a peninsula. Ties go to
// the lower index.
inline std::vector<point2> peucker_simplified_to(const std::vector<point2>& ring, std::size_t target) {
    const std::size_t n = ring.size();
    target = std::max<std::size_t>(target, 3);
    if (n <= target) return ring;
    auto farthest_from = [&](std::size_t from) {
        std::size_t best = from;
        double best_distance = -1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = distance_between(ring[from], ring[i]);
            if (d > best_distance) {
                best_distance = d;
                best = i;
            }
        }
        return best;
    };
    struct dropped_run {
        double error;       // distance of `worst` from the chord; -1 when the run is empty
        std::size_t from;   // kept vertex before the run
        std::size_t to;     // kept vertex after it, walking forward
        std::size_t worst;  // the run's vertex farthest from the chord from-to
        bool operator<(const dropped_run& other) const {
            return error != other.error ? error < other.error : worst > other.worst;
        }
    };
    auto make_run = [&](std::size_t from, std::size_t to) {
        dropped_run run{-1.0, from, to, from};
        for (std::size_t i = (from + 1) % n; i != to; i = (i + 1) % n) {
            const double d = distance_to_segment(ring[i], ring[from], ring[to]);
            if (d > run.error) {
                run.error = d;
                run.worst = i;
            }
        }
        return run;
    };
    const std::size_t first = farthest_from(0);
    const std::size_t second = farthest_from(first);
    std::vector<bool> kept(n, false);
    kept[first] = true;
    kept[second] = true;
    std::priority_queue<dropped_run> queue;
    queue.push(make_run(first, second));
    queue.push(make_run(second, first));
    for (std::size_t count = 2; count < target; ++count) {
        const dropped_run top = queue.top();
        queue.pop();
        kept[top.worst] = true;
        queue.push(make_run(top.from, top.worst));
        queue.push(make_run(top.worst, top.to));
    }
    std::vector<point2> out;
    out.reserve(target);
    for (std::size_t i = 0; i < n; ++i)
        if (kept[i]) out.push_back(ring[i]);
    return out;
}

// ------------------------------------------------------------ cut

// Removes the arc of `fraction` of the perimeter that starts at arc length
// `cut_start`, and closes the gap with the straight chord between its ends.
// The result runs from the end of the cut round to its start; the chord is
// its closing edge.
inline std::vector<point2> with_arc_cut_at(const std::vector<point2>& ring, double fraction, double cut_start) {
    const std::size_t n = ring.size();
    const double perimeter = ring_perimeter(ring);
    const double kept_from = std::fmod(cut_start + fraction * perimeter, perimeter);
    const double kept_length = (1.0 - fraction) * perimeter;
    // Vertex arc lengths, then every vertex strictly inside the kept arc.
    std::vector<double> vertex_arc(n);
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        vertex_arc[i] = s;
        s += distance_between(ring[i], ring[(i + 1) % n]);
    }
    const point2 first = points_at_arc_lengths(ring, {kept_from}).front();
    const point2 last = points_at_arc_lengths(ring, {std::fmod(cut_start, perimeter)}).front();
    std::vector<std::pair<double, std::size_t>> inside;
    for (std::size_t i = 0; i < n; ++i) {
        double along = vertex_arc[i] - kept_from;
        if (along < 0.0) along += perimeter;
        if (along > 0.0 && along < kept_length) inside.emplace_back(along, i);
    }
    std::sort(inside.begin(), inside.end());
    std::vector<point2> out;
    out.reserve(inside.size() + 2);
    out.push_back(first);
    for (const auto& vertex : inside) out.push_back(ring[vertex.second]);
    out.push_back(last);
    return out;
}

// The cut at a uniformly random place.
inline std::vector<point2> with_random_arc_cut(const std::vector<point2>& ring, double fraction,
                                               std::mt19937_64& rng) {
    return with_arc_cut_at(ring, fraction, uniform_unit(rng) * ring_perimeter(ring));
}

}  // namespace fdmatch
