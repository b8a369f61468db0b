// fdmatch-tools writes its messages through one function, so that each is
// one line of valid UTF-8 whatever it quotes: no other line of the tools'
// or the formats' sources writes to standard error or sets where GDAL's
// messages go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The ways to standard error, and GDAL's ways to it.
const char* const ways_out[] = {"stderr", "std::cerr", "std::clog", "perror", "STDERR_FILENO", "write(2,",
                                "CPLSetErrorHandler", "CPLPushErrorHandler", "CPLSetConfigOption(\"CPL_LOG"};

struct allowed_line {
    const char* file;  // under src/
    const char* text;  // a part of the line
};

const allowed_line allowed[] = {
    {"tools/messages.cpp", ""},  // the one function
    // The progress bar draws on standard error, and only on a terminal.
    {"tools/match_command.cpp", "progress_bar reading_maps(stderr,"},
    {"tools/match_command.cpp", "progress_bar reading_candidates(stderr,"},
    {"tools/match_command.cpp", "progress_bar bar(stderr,"},
    // A session gathers GDAL's failures for the message that names the
    // file; what GDAL says outside one goes to print_message.
    {"formats/gdal_session.cpp", "CPLSetErrorHandlerEx(hand_over,"},
    {"formats/gdal_session.cpp", "CPLPushErrorHandlerEx(gather, this)"},
    // Identifying a stream's first bytes is done quietly: a refusal there is
    // an answer.
    {"formats/ogr_input.cpp", "CPLPushErrorHandler(CPLQuietErrorHandler)"},
};

bool is_allowed(const std::string& file, const std::string& line) {
    for (const allowed_line& a : allowed)
        if (file == a.file && line.find(a.text) != std::string::npos) return true;
    return false;
}

TEST(message_paths, no_line_but_the_message_function_writes_to_standard_error) {
    const fs::path sources = FDMATCH_SOURCES;
    std::size_t files = 0;
    for (const char* layer : {"tools", "formats"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(sources / layer)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            const std::string file = std::string(layer) + "/" + entry.path().filename().string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                for (const char* way : ways_out)
                    if (line.find(way) != std::string::npos && !is_allowed(file, line))
                        ADD_FAILURE() << file << ":" << number << " writes past print_message: " << line;
        }
    }
    // A moved folder would leave nothing to look at.
    EXPECT_GT(files, 40u);
}

}  // namespace
