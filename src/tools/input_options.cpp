#include "tools/input_options.h"

namespace fdmatch {

std::vector<known_option> input_option_list(bool two_inputs) {
    std::vector<known_option> options{
        {"layer", 0, true}, {"id-field", 0, true}, {"where", 0, true}, {"parts", 0, true}};
    if (two_inputs)
        options.insert(options.end(), {{"map-layer", 0, true},
                                       {"map-id-field", 0, true},
                                       {"map-where", 0, true},
                                       {"candidate-layer", 0, true},
                                       {"candidate-id-field", 0, true},
                                       {"candidate-where", 0, true}});
    return options;
}

read_options input_reading(const std::string& command, const parsed_command_line& line,
                           const std::string& side, const std::string& role) {
    const auto chosen = [&](const std::string& name) {
        const std::string shared = line.value_or(name, "");
        return side.empty() ? shared : line.value_or(side + "-" + name, shared);
    };
    read_options options;
    options.role = role;
    options.layer = chosen("layer");
    options.id_field = chosen("id-field");
    options.where = chosen("where");
    const std::string parts = line.value_or("parts", "largest");
    if (parts == "all")
        options.parts = part_choice::all;
    else if (parts != "largest")
        usage_error(command, "--parts needs largest or all, not '" + parts + "'");
    return options;
}

const char* input_options_help(bool two_inputs) {
    if (!two_inputs)
        return "  --layer NAME       the layer to read (default: the first)\n"
               "  --id-field NAME    the field that holds the ids (default: the feature id;\n"
               "                     polygon text: the 0-based index)\n"
               "  --where EXPR       OGR attribute filter on the features read\n"
               "  --parts largest|all  a multipolygon gives its largest part (default), or\n"
               "                     every part as a shape, its id suffixed #k\n";
    return "  --layer NAME       the layer to read (default: the first)\n"
           "  --id-field NAME    the field that holds the ids (default: the feature id;\n"
           "                     polygon text: the 0-based index)\n"
           "  --where EXPR       OGR attribute filter on the features read\n"
           "  --map-layer, --map-id-field, --map-where, --candidate-layer,\n"
           "  --candidate-id-field, --candidate-where\n"
           "                     the same for one input alone\n"
           "  --parts largest|all  a multipolygon gives its largest part (default), or\n"
           "                     every part as a shape, its id suffixed #k\n";
}

}  // namespace fdmatch
