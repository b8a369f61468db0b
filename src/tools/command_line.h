// GNU-style options of one fdmatch-tools sub-command: long options as
// "--name VALUE" or "--name=VALUE", short ones as "-o VALUE" or "-oVALUE",
// options and operands in any order, "--" ending the options.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fdmatch {

struct known_option {
    const char* long_name;  // without the dashes
    char short_name;        // 0 when there is none
    bool takes_value;
};

struct parsed_command_line {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // by long name, the last given; "" for a flag
    // Every value of an option that may be given more than once, in order.
    std::map<std::string, std::vector<std::string>> every_value;

    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value_or(const std::string& name, const std::string& fallback) const;
    std::vector<std::string> all_values(const std::string& name) const;
};

// Parses args (after the sub-command's name) against `options`; "--help"
// and its short form "-h" are always known. Throws fdmatch_error with exit status 2 and a one-line
// message naming `command` for an unknown option, a missing value, or a
// second value of an option that takes one ("option --output given more
// than once"); only the open options (--open-option, --map-open-option,
// --candidate-open-option) gather every value given. A flag may repeat.
parsed_command_line parse_command_line(const std::string& command,
                                       const std::vector<std::string>& args,
                                       const std::vector<known_option>& options);

// The usage error of `command`: one line, exit status 2.
[[noreturn]] void usage_error(const std::string& command, const std::string& what);

// Numbers of option values; a value that is not wholly a number of the kind
// is a usage error.
int int_option(const std::string& command, const std::string& name, const std::string& text);
double real_option(const std::string& command, const std::string& name, const std::string& text);

}  // namespace fdmatch
