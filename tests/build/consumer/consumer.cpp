// Matches the polygons of one file against themselves and prints the best
// pair: "best CAND MAP".
#include <cstdio>
#include <memory>

#include "common/fdmatch_error.h"
#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/workspace.h"
#include "polygon/polygon_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto maps = std::make_unique<fdmatch::polylist_type>();
    const auto candidates = std::make_unique<fdmatch::polylist_type>();
    const auto ws = std::make_unique<fdmatch::workspace>();
    try {
        fdmatch::load_polygons(*maps, argv[1]);
        fdmatch::load_polygons(*candidates, argv[1]);
    } catch (const fdmatch::fdmatch_error& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    const fdmatch::pass_result result =
        fdmatch::match_pass(*candidates, *maps, fdmatch::classic_pair_fit(), *ws, nullptr);
    std::printf("best %d %d\n", result.best_cand, result.best_map);
    return 0;
}
