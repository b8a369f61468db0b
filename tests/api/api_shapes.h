// A small map and a candidate set for the tests of the public face: random
// blobs, candidates made of them by known similarities with a little noise,
// and two candidates of one map outline, so that the best match and the
// one-to-one assignment differ.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_shapes.h"
#include "fdmatch/fdmatch.h"

namespace api_shapes {

struct shape_set {
    std::vector<fdmatch::outline> maps;
    std::vector<fdmatch::outline> candidates;
};

inline shape_set shapes(std::size_t map_count = 40, std::size_t candidate_count = 24) {
    std::mt19937 random(20261225);
    std::uniform_real_distribution<double> unit(0, 1);
    shape_set out;
    for (std::size_t j = 0; j < map_count; ++j)
        out.maps.push_back({"map" + std::to_string(j),
                            catalog_shapes::random_blob(random, 24 + static_cast<int>(j % 50))});
    for (std::size_t c = 0; c < candidate_count; ++c) {
        // Candidates 0 and 1 both come from map 0.
        const std::size_t from = c < 2 ? 0 : (7 * c) % map_count;
        const catalog_shapes::placement m{0.5 + 3 * unit(random), 6 * unit(random) - 3,
                                          100 * unit(random), -100 * unit(random), false};
        std::vector<fdmatch::point2> ring =
            catalog_shapes::moved(out.maps[from].points, m, c % 5, c % 3 == 0);
        const double noise = 0.002 * m.scale * static_cast<double>(1 + c % 4);
        for (fdmatch::point2& p : ring) {
            p.x += noise * (unit(random) - 0.5);
            p.y += noise * (unit(random) - 0.5);
        }
        out.candidates.push_back({"candidate" + std::to_string(c), ring});
    }
    return out;
}

// The outlines' points as x, y pairs, each outline's in an array of its own
// as a caller's arrays would be, and views of them.
struct xy_arrays {
    std::vector<std::vector<double>> xy;
    std::vector<fdmatch::outline_view> views;
};

inline xy_arrays arrays_of(const std::vector<fdmatch::outline>& outlines) {
    xy_arrays out;
    for (const fdmatch::outline& o : outlines) {
        out.xy.emplace_back();
        for (const fdmatch::point2& p : o.points) {
            out.xy.back().push_back(p.x);
            out.xy.back().push_back(p.y);
        }
    }
    for (std::size_t j = 0; j < outlines.size(); ++j)
        out.views.push_back({outlines[j].id, out.xy[j].data(), outlines[j].points.size()});
    return out;
}

}  // namespace api_shapes
