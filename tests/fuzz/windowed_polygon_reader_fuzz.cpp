// Fuzz target: any bytes as a polygon file, loaded by the serial reader and
// by the windowed load on three threads, in windows of 2 to 65 bytes (set by
// the first byte) so that lines straddle them. Both must refuse it with the
// same message or load the same list, bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"
#include "polygon/polygon_store.h"

using namespace fdmatch;

namespace {

// The message the load was refused with, or "" when it loaded.
std::string load(polylist_type& target, std::FILE* file, const load_options& options) {
    std::rewind(file);
    try {
        load_polygons_from(target, file, "fuzz.txt", options);
    } catch (const fdmatch_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t window = 2 + data[0] % 64;
    // The windowed load takes regular files only.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fflush(file);
    static const polylist_ptr serial = new_polylist();
    static const polylist_ptr windowed = new_polylist();
    const std::string serial_message = load(*serial, file, load_options{});
    const std::string windowed_message = load(*windowed, file, load_options{3, window});
    std::fclose(file);
    if (serial_message != windowed_message) __builtin_trap();
    if (!serial_message.empty()) return 0;
    if (serial->num_poly != windowed->num_poly) __builtin_trap();
    for (int j = 0; j < serial->num_poly; ++j) {
        const int points = serial->list[j].num_points;
        if (windowed->list[j].num_points != points) __builtin_trap();
        if (std::memcmp(serial->list[j].points, windowed->list[j].points,
                        sizeof(pt_type) * static_cast<std::size_t>(points)) != 0)
            __builtin_trap();
    }
    return 0;
}
