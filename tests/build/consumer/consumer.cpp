// A program of its own, built against an installed libfdmatch through its
// public header alone: matches a rotated, scaled square and a shifted
// triangle against a map of a triangle and a square, through owned
// outlines, borrowed arrays and a catalogue saved and loaded, and prints
// "map CAND0 CAND1" for each route.
#include <fdmatch/fdmatch.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void print(const char* route, const std::vector<fdmatch::match_row>& rows) {
    std::printf("%s %zu %zu\n", route, rows.at(0).map, rows.at(1).map);
}

}  // namespace

int main() {
    const std::vector<fdmatch::outline> maps = {
        {"triangle", {{0, 0}, {8, 0}, {2, 5}}},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    };
    const double c = std::cos(0.3), s = std::sin(0.3);
    fdmatch::outline square{"turned", {}};
    for (const fdmatch::point2& p : maps[1].points)
        square.points.push_back({3 * (c * p.x - s * p.y) + 7, 3 * (s * p.x + c * p.y) - 2});
    fdmatch::outline triangle{"moved", {}};
    for (const fdmatch::point2& p : maps[0].points) triangle.points.push_back({p.x + 40, p.y - 9});
    const std::vector<fdmatch::outline> candidates = {square, triangle};

    fdmatch::match_options options;
    options.threads = 2;
    try {
        print("owned", fdmatch::match_outlines(maps, candidates, options));

        std::vector<std::vector<double>> xy;
        for (const fdmatch::outline& o : candidates) {
            xy.emplace_back();
            for (const fdmatch::point2& p : o.points) {
                xy.back().push_back(p.x);
                xy.back().push_back(p.y);
            }
        }
        std::vector<fdmatch::outline_view> views;
        for (std::size_t j = 0; j < xy.size(); ++j)
            views.push_back({candidates[j].id, xy[j].data(), xy[j].size() / 2});

        const fdmatch::catalogue built = fdmatch::catalogue::build(maps, options.harmonics, 2);
        const fdmatch::catalogue loaded = fdmatch::catalogue::load(built.save());
        print("loaded", fdmatch::match_catalogue(loaded, views, options));
    } catch (const fdmatch::fdmatch_error& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
