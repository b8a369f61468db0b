// The one way fdmatch-tools writes a message: to standard error, as one
// line whatever it quotes (an option's value, an id, a file or layer name,
// OGR's own words).
#pragma once

#include <string_view>

namespace fdmatch {

// Writes message_line(message) to standard error; an empty message writes
// nothing.
void print_message(std::string_view message) noexcept;

}  // namespace fdmatch
