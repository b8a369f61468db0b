// Fuzz target: any bytes as a polygon file. The reader either refuses them
// with its error or loads a list that stays within the store's capacities.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"

using namespace fdmatch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fmemopen refuses an empty buffer; an empty file reads the same.
    std::FILE* stream = size == 0 ? std::fopen("/dev/null", "r")
                                  : fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (stream == nullptr) return 0;
    // Zeroed pages from the system: only the pages the input fills are touched.
    static const polylist_ptr list = new_polylist();
    polylist_type& map_polygons = *list;
    try {
        load_polygons_from(map_polygons, stream, "fuzz.txt");
        if (map_polygons.num_poly < 0 || map_polygons.num_poly > MAX_POLYGONS) __builtin_trap();
        for (int j = 0; j < map_polygons.num_poly; ++j) {
            const poly_type& polygon = map_polygons.list[j];
            if (polygon.num_points < 2 || polygon.num_points > MAX_POINTS) __builtin_trap();
            for (int i = 0; i < polygon.num_points; ++i)
                if (polygon.points[i].z != 1.0) __builtin_trap();
        }
    } catch (const fdmatch_error& e) {
        // A refusal is one line, and names the file.
        const char* message = e.what();
        std::size_t length = 0;
        while (message[length] != '\0') ++length;
        if (length == 0 || message[length - 1] != '\n') __builtin_trap();
        for (std::size_t i = 0; i + 1 < length; ++i)
            if (message[i] == '\n') __builtin_trap();
    }
    std::fclose(stream);
    return 0;
}
