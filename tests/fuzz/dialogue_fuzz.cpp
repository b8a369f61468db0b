// Fuzz target: any bytes as what the user types at the two prompts. Names
// that do not exist, are empty, very long, or hold a NUL or a CR must end in
// a refusal or a whole run, never in a crash.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/fdmatch_error.h"
#include "common/text_sink.h"
#include "driver/run.h"

using namespace fdmatch;

namespace {

std::filesystem::path working_directory;

void remove_working_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(working_directory, ignored);
}

// The working directory of every run: two well-formed files the typed names
// may hit, a refused one and a directory.
void make_working_directory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fdmatch_dialogue_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    working_directory = pattern;
    std::atexit(remove_working_directory);
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"map.txt", "2\n5\n0 0\n10 0\n10 10\n0 10\n0 0\n4\n0 0\n8 0\n4 6\n0 0\n"},
        {"cand.txt", "1\n5\n1 1\n1 11\n-9 11\n-9 1\n1 1\n"},
        {"bad.txt", "1\n1\n5 5\n"},
    };
    for (const auto& file : files) {
        std::FILE* f = std::fopen(file.name, "w");
        if (f == nullptr) std::abort();
        std::fputs(file.text, f);
        std::fclose(f);
    }
    if (mkdir("dir", 0755) != 0) std::abort();
}

// The target explores the dialogue, not the machine: an absolute name or
// one leading out of the working directory could reach an endless device
// such as /dev/zero, or any file of the system.
bool stays_in_working_directory(std::string_view typed) {
    std::size_t start = 0;
    while (start <= typed.size()) {
        std::size_t end = typed.find('\n', start);
        if (end == std::string_view::npos) end = typed.size();
        const std::string_view name = typed.substr(start, end - start);
        if (!name.empty() && name[0] == '/') return false;
        if (name.find("..") != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_working_directory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    if (!stays_in_working_directory(typed)) return 0;
    std::FILE* input = size == 0 ? std::fopen("/dev/null", "r")
                                 : fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (input == nullptr) return 0;
    try {
        // Discarding: the working values are not what is fuzzed.
        text_sink console;
        run_fdmatch(input, console);
    } catch (const fdmatch_error&) {
        // A refusal: the expected end of most typed names.
    }
    std::fclose(input);
    return 0;
}
