#include "tools/messages.h"

#include <cstdio>
#include <new>
#include <string>

#include "common/text_escaping.h"

namespace fdmatch {

void print_message(std::string_view message) noexcept {
    if (message.empty()) return;
    try {
        const std::string line = message_line(message);
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (const std::bad_alloc&) {
        // Memory may be what ran short: the bytes as they come, still one
        // line, though not repaired into UTF-8.
        while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
        for (const char c : message) std::fputc(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c, stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

}  // namespace fdmatch
