// Fuzz target: any bytes as a polygon file for fdmatch-tools. The strict
// reader refuses them in one line or loads a list within the capacities,
// and whatever it takes fdmatch's lenient reader takes too, with the very
// same points.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"

using namespace fdmatch;

namespace {

std::filesystem::path working_directory;
std::string polygon_file;

void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

// The first newline must be the last character: "a\nb\n" fails because find gives 1, not 3. The
// empty test comes first because back() may not be called on an empty string.
bool one_line(const std::string& message) {
    return !message.empty() && message.back() == '\n' && message.find('\n') == message.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fdmatch_strict_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    working_directory = pattern;
    polygon_file = (working_directory / "polygons.txt").string();
    std::atexit(remove_working_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(polygon_file.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    polylist_ptr strict;
    try {
        // A refusal ends the run here, so agreement is asked one way only: the lenient reader may
        // take bytes the strict one refuses.
        strict = read_polygon_file(polygon_file, "map file");
    } catch (const fdmatch_error& e) {
        if (!one_line(e.what())) __builtin_trap();
        return 0;
    }
    if (strict->num_poly < 0 || strict->num_poly > MAX_POLYGONS) __builtin_trap();
    // Kept across runs and loaded again for each input. The comparison below reads only entries
    // under num_poly, so anything an earlier input left beyond them does not matter.
    static const polylist_ptr lenient = new_polylist();
    try {
        load_polygons(*lenient, polygon_file.c_str());
    } catch (const fdmatch_error&) {
        __builtin_trap();  // the strict reader took what fdmatch refuses
    }
    if (lenient->num_poly != strict->num_poly) __builtin_trap();
    for (int j = 0; j < strict->num_poly; ++j) {
        const poly_type& a = strict->list[j];
        const poly_type& b = lenient->list[j];
        // The counts must agree before the loop, which indexes both point arrays by a.num_points.
        if (a.num_points < 2 || a.num_points > MAX_POINTS || a.num_points != b.num_points) __builtin_trap();
        for (int i = 0; i < a.num_points; ++i) {
            // A value unequal to itself is NaN, so two NaNs count as the same coordinate where ==
            // alone would report a difference. Being a comparison by value, it also takes 0 and -0
            // as equal.
            const bool same_x = a.points[i].x == b.points[i].x || (a.points[i].x != a.points[i].x && b.points[i].x != b.points[i].x);
            const bool same_y = a.points[i].y == b.points[i].y || (a.points[i].y != a.points[i].y && b.points[i].y != b.points[i].y);
            if (!same_x || !same_y) __builtin_trap();
        }
    }
    return 0;
}
