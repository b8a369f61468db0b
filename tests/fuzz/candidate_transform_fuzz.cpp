// Fuzz target: any bytes as a candidate transform file, read against a map
// list of three polygons. The generator either refuses the file with one
// line or makes candidates that stay within the store's capacities.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/fdmatch_error.h"
#include "polygon/polygon_store.h"
#include "tools/candidate_generator.h"

using namespace fdmatch;

namespace {

std::filesystem::path working_directory;
std::string transform_file;
// Both stores are made once and serve all inputs, so a run starts with the candidates that the one
// before left behind.
const polylist_ptr map_list = new_polylist();
const polylist_ptr can_list = new_polylist();
polylist_type& map_polygons = *map_list;
polylist_type& can_polygons = *can_list;

// Runs at exit, where an exception would end the program abruptly, so errors go into a code that
// is dropped.
void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

// A square, a triangle and a polygon at full capacity.
void load_map_list() {
    const double square[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const double triangle[][2] = {{0, 0}, {8, 0}, {4, 6}, {0, 0}};
    map_polygons.num_poly = 3;
    poly_type& p0 = map_polygons.list[0];
    p0.num_points = 5;
    for (int i = 0; i < 5; ++i) p0.points[i] = pt_type{square[i][0], square[i][1], 1.0, 0.0};
    poly_type& p1 = map_polygons.list[1];
    p1.num_points = 4;
    for (int i = 0; i < 4; ++i) p1.points[i] = pt_type{triangle[i][0], triangle[i][1], 1.0, 0.0};
    poly_type& p2 = map_polygons.list[2];
    p2.num_points = MAX_POINTS;
    // Here x grows with i while y cycles from 0 to 3, so the last point does not repeat the first
    // as in the other two.
    for (int i = 0; i < MAX_POINTS; ++i) p2.points[i] = pt_type{1.0 * i, 0.5 * (i % 7), 1.0, 0.0};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp replaces the six X characters in place, so the string holds the real name
    // afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fdmatch_transform_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    working_directory = pattern;
    transform_file = (working_directory / "transform.txt").string();
    std::atexit(remove_working_directory);
    load_map_list();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Opening with "wb" empties the file, so no bytes of a longer earlier input remain.
    std::FILE* f = std::fopen(transform_file.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    // Closing flushes the buffer; the generator opens the file by name and must find all the
    // bytes.
    std::fclose(f);
    try {
        can_transform(map_polygons, can_polygons, transform_file.c_str());
        // Checked before the loop, which trusts the count as an index limit.
        if (can_polygons.num_poly < 0 || can_polygons.num_poly > MAX_POLYGONS) __builtin_trap();
        for (int i = 0; i < can_polygons.num_poly; ++i) {
            const int n = can_polygons.list[i].num_points;
            // A candidate keeps the point count of a map polygon: 5, 4 or MAX_POINTS.
            if (n != 5 && n != 4 && n != MAX_POINTS) __builtin_trap();
        }
    } catch (const fdmatch_error& e) {
        // A refusal is one line.
        const std::string message = e.what();
        // The empty message is tested first, as back() needs at least one character.
        if (message.empty() || message.back() != '\n' ||
            message.find('\n') != message.size() - 1)
            __builtin_trap();
    }
    return 0;
}
