// Fuzz target: any bytes as the map and the candidate file of
// `fdmatch-tools match`, run in-process as the program runs it. It writes
// its rows, or refuses in one line with the status of bad input; the files
// live in a private directory removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "tools/commands.h"

using namespace fdmatch;

namespace {

std::filesystem::path working_directory;
std::string map_file;
std::string candidate_file;

void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

bool one_line(const std::string& message) {
    return !message.empty() && message.back() == '\n' && message.find('\n') == message.size() - 1;
}

void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fdmatch_match_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    working_directory = pattern;
    map_file = (working_directory / "map").string();
    candidate_file = (working_directory / "candidates").string();
    std::atexit(remove_working_directory);
    // The rows are of no interest here, only that they come or a refusal does.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte splits the rest between the two files.
    if (size == 0) return 0;
    const std::size_t rest = size - 1;
    const std::size_t map_size = rest == 0 ? 0 : data[0] % (rest + 1);
    write_bytes(map_file, data + 1, map_size);
    write_bytes(candidate_file, data + 1 + map_size, rest - map_size);
    try {
        if (match_command({map_file, candidate_file, "--threads", "1"}) != 0) __builtin_trap();
    } catch (const fdmatch_error& e) {
        if (!one_line(e.what()) || e.exit_status() != 1) __builtin_trap();
    }
    std::fflush(stdout);
    return 0;
}
