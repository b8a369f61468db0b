// The options that choose what is read of a command's GIS inputs: the
// layer, the id field, an attribute filter and the parts of multipolygons,
// for every input at once or (where a command reads two) for one alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/shape_reader.h"
#include "tools/command_line.h"

namespace fdmatch {

// --layer, --id-field, --where, --crs, --open-option (repeatable),
// --parts and --max-input-size; with `two_inputs` also the --map-* and --candidate-* forms of all
// but the last.
std::vector<known_option> input_option_list(bool two_inputs);

// The reading of one input: `side` ("map", "candidate", or "" for a
// command of one input) picks the --SIDE-* options, which take precedence
// over the shared ones (a side's open options come before the shared ones,
// so they win where both give a key); `role` names the file in messages. A
// --parts other than largest or all, a --crs OGR does not know, an open
// option that is not KEY=VALUE and a --max-input-size that is not a size of
// 1 or more bytes (a whole number, or one with K, M or G) are usage errors
// of `command`. A note on how the file was read goes to standard error. A --crs of a command of two
// inputs is stated for both: polygon text passes it by.
read_options input_reading(const std::string& command, const parsed_command_line& line,
                           const std::string& side, const std::string& role);

// The help lines of those options, for a command of one or two inputs,
// their text beginning at `column` (counted from 0) and wrapped to 79
// characters a line.
std::string input_options_help(bool two_inputs, std::size_t column = 21);

}  // namespace fdmatch
