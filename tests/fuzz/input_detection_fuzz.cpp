// Fuzz target: any bytes as an input of fdmatch-tools, told apart as polygon
// text or a format OGR reads and read as such. Every refusal is one line;
// and bytes that are whole polygon text are never handed to OGR, so no
// polygon file loses the polygon reader's own messages.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/fdmatch_error.h"
#include "formats/polygon_text_reader.h"
#include "formats/shape_reader.h"
#include "polygon/line_reader.h"

using namespace fdmatch;

namespace {

std::filesystem::path working_directory;
std::string input_file;

void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

bool one_line(const std::string& message) {
    return !message.empty() && message.back() == '\n' && message.find('\n') == message.size() - 1;
}

// Whether the bytes read whole as polygon text of at least one polygon.
bool is_polygon_text(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) std::abort();
    bool read = false;
    try {
        line_reader lines(stream);
        read = read_polygon_text(lines, "map file", [](std::size_t, std::vector<point2>&) {}) > 0;
    } catch (const fdmatch_error&) {
    }
    std::fclose(stream);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fdmatch_detection_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    working_directory = pattern;
    input_file = (working_directory / "input").string();
    std::atexit(remove_working_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (is_polygon_text(data, size) && !looks_like_polygon_text(bytes)) __builtin_trap();

    std::FILE* f = std::fopen(input_file.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    read_options options;
    options.role = "map file";
    std::size_t shapes = 0;
    try {
        const read_summary summary =
            read_shapes(input_file, options, [&](outline& shape, const shape_frame&) {
                if (shape.points.empty()) __builtin_trap();
                ++shapes;
            });
        if (summary.shapes != shapes || shapes == 0) __builtin_trap();
    } catch (const fdmatch_error& e) {
        if (!one_line(e.what())) __builtin_trap();
    }
    return 0;
}
