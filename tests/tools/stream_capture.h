// What a function writes to a FILE*, captured as a string.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Runs a writer against an in-memory stream and returns the bytes as a string, with a helper that
// splits such text into lines.
inline std::string captured_output(const std::function<void(std::FILE*)>& write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    write(stream);
    // Closing the stream brings buffer and size up to date, so the copy must come after it.
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
