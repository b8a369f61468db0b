// fdmatch-tools: the scriptable companion of fdmatch.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "tools/commands.h"

using namespace fdmatch;

namespace {

const char* const help =
    "Usage: fdmatch-tools COMMAND [ARGUMENTS] [OPTIONS]\n"
    "The scriptable companion of fdmatch.\n"
    "\n"
    "Commands:\n"
    "  generate MAP_FILE TRANSFORM_FILE   make synthetic candidates as a polygon file\n"
    "  dxf POLYGON_FILE                   write one polygon as a DXF polyline\n"
    "  scores MAP_FILE CANDIDATE_FILE     score every pair, one row each (CSV or JSON)\n"
    "  svg MAP_FILE CANDIDATE_FILE        draw every map polygon with its best candidate\n"
    "  match MAP CANDIDATES               which map shape each candidate is (any GIS file)\n"
    "\n"
    "'fdmatch-tools COMMAND --help' tells more about each. Exit status: 0 on\n"
    "success, 1 on bad input (a file that can't be read or is refused), 2 on bad\n"
    "usage. Every message goes to standard output.\n";

int dispatch(int argc, char** argv) {
    if (argc < 2)
        throw fdmatch_error("fdmatch-tools: needs a command (try 'fdmatch-tools --help')\n", 2);
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(help, stdout);
        return 0;
    }
    if (name == "--version") {
        std::fputs("fdmatch-tools 1.0\n", stdout);
        return 0;
    }
    if (name == "generate") return generate_command(args);
    if (name == "dxf") return dxf_command(args);
    if (name == "scores") return scores_command(args);
    if (name == "svg") return svg_command(args);
    if (name == "match") return match_command(args);
    throw fdmatch_error("fdmatch-tools: unknown command '" + name +
                            "' (try 'fdmatch-tools --help')\n",
                        2);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    try {
        status = dispatch(argc, argv);
    } catch (const fdmatch_error& e) {
        std::fflush(stdout);
        std::fputs(e.what(), stdout);
        status = e.exit_status();
    }
    std::fflush(stdout);
    return status;
}
