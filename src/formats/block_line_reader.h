// The formats layer reads polygon text through the polygon layer's line
// reader: lines whole however long, the first block open to a look before
// any line is taken, and one limit on a line's length for every reader.
#pragma once

#include <cstddef>

#include "polygon/line_reader.h"

namespace fdmatch {

constexpr std::size_t MAX_TEXT_LINE_LENGTH = MAX_LINE_LENGTH;

using block_line_reader = line_reader;

}  // namespace fdmatch
