/*
 * Splits a sub-command's arguments into operands and option values, checked against a table the
 * command supplies. Both spellings of an option are stored under its long name, so later lookups
 * need only that one. Values stay text until int_option or real_option converts them. Every
 * refusal goes through usage_error, which throws, so the code after such a call can rely on the
 * condition it tested.
 */
#include "tools/command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"

namespace fdmatch {

// The fallback stands in only for an option that was not given; a flag, or a value given as empty,
// yields "".
std::string parsed_command_line::value_or(const std::string& name,
                                          const std::string& fallback) const {
    const auto found = values.find(name);
    return found == values.end() ? fallback : found->second;
}

std::vector<std::string> parsed_command_line::all_values(const std::string& name) const {
    const auto found = every_value.find(name);
    return found == every_value.end() ? std::vector<std::string>{} : found->second;
}

void usage_error(const std::string& command, const std::string& what) {
    // `what` may quote an argument; a line feed in it must not split the line.
    throw fdmatch_error(command + ": " + shown_name(what) + " (try '" + command + " --help')\n", 2);
}

namespace {

// Kept apart from the commands' tables. Both lookups test it first, so a table entry named help or
// h would never be reached.
const known_option help_option{"help", 'h', false};

// Names must match in full: --out does not find output.
const known_option* find_long(const std::vector<known_option>& options, const std::string& name) {
    if (name == help_option.long_name) return &help_option;
    for (const known_option& o : options)
        if (name == o.long_name) return &o;
    return nullptr;
}

// The open options gather, one KEY=VALUE each; every other option says one
// thing, and a second value for it would silently overrule the first.
bool is_repeatable(const known_option& option) {
    const std::string name = option.long_name;
    const std::string suffix = "open-option";
    // For map-open-option, 15 characters, the comparison starts at 15 - 11 = 4. Without the size
    // test a shorter name would wrap the unsigned subtraction and make compare throw.
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const known_option* find_short(const std::vector<known_option>& options, char name) {
    if (name == help_option.short_name) return &help_option;
    for (const known_option& o : options)
        if (o.short_name != 0 && o.short_name == name) return &o;
    return nullptr;
}

}  // namespace

parsed_command_line parse_command_line(const std::string& command,
                                       const std::vector<std::string>& args,
                                       const std::vector<known_option>& options) {
    parsed_command_line result;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been seen, even -o or a second "--" is an operand; an empty argument is
        // one at any time.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" is an operand, as in every GNU tool.
            result.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        const known_option* option = nullptr;
        std::string shown;
        std::string inline_value;
        bool has_inline_value = false;
        if (arg[1] == '-') {
            // The first '=' splits: --index=3 has it at 7, so the name is the 5 characters from 2
            // and the value is 3. Later ones stay in the value, as KEY=VALUE needs.
            const std::size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            shown = "--" + name;
            option = find_long(options, name);
            if (eq != std::string::npos) {
                has_inline_value = true;
                inline_value = arg.substr(eq + 1);
            }
        } else {
            shown = arg.substr(0, 2);
            option = find_short(options, arg[1]);
            // The rest of the argument is the value, so short flags cannot be bundled: -hx is
            // refused because help takes no value.
            if (arg.size() > 2) {
                has_inline_value = true;
                inline_value = arg.substr(2);
            }
        }
        if (option == nullptr) usage_error(command, "unknown option " + shown);
        if (!option->takes_value) {
            if (has_inline_value) usage_error(command, "option " + shown + " takes no value");
            // A flag is recorded in values alone, so all_values returns nothing for it.
            result.values[option->long_name] = "";
            continue;
        }
        if (!has_inline_value) {
            if (i + 1 >= args.size()) usage_error(command, "option " + shown + " needs a value");
            // The next argument is taken whatever it looks like, so --index -1 passes "-1" on, and
            // the increment keeps it from being parsed again as an option.
            inline_value = args[++i];
        }
        // Keyed by long name, so -o a --output b counts as a repeat.
        if (result.values.count(option->long_name) != 0 && !is_repeatable(*option))
            usage_error(command, "option --" + std::string(option->long_name) + " given more than once");
        result.values[option->long_name] = inline_value;
        result.every_value[option->long_name].push_back(inline_value);
    }
    return result;
}

int int_option(const std::string& command, const std::string& name, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number. The INT_MIN and INT_MAX tests matter where long is wider than int.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        usage_error(command, "--" + name + " needs an integer, not '" + text + "'");
    return static_cast<int>(value);
}

double real_option(const std::string& command, const std::string& name, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Empty text needs its own test, as its end pointer already stands on the terminator. isfinite
    // turns away inf and nan as written, and 1e999, which overflows to infinity.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        usage_error(command, "--" + name + " needs a finite number, not '" + text + "'");
    return value;
}

}  // namespace fdmatch
