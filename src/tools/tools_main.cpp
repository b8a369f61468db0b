// fdmatch-tools: the scriptable companion of fdmatch.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
#include "formats/gdal_session.h"
#include "tools/commands.h"
#include "tools/messages.h"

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
    "'fdmatch-tools COMMAND --help' or 'fdmatch-tools help COMMAND' tells more\n"
    "about each. Exit status: 0 on success, 1 on bad input (a file that can't be\n"
    "read or is refused), 2 on bad usage. Results go to standard output or to the\n"
    "file named by -o; every message goes to standard error, in one line. An input\n"
    "file named '-' is standard input, and '-o -' is standard output. Inputs are\n"
    "polygon text or any vector file OGR reads (GeoJSON, Shapefile, GeoPackage,\n"
    "FlatGeobuf, KML, CSV with WKT, GML).\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

// Names must match exactly, case included. The command's return value becomes the exit status; an
// unknown name throws with status 2, the one for bad usage.
int run_command(const std::string& name, const std::vector<std::string>& args) {
    if (name == "generate") return generate_command(args);
    if (name == "dxf") return dxf_command(args);
    if (name == "scores") return scores_command(args);
    if (name == "svg") return svg_command(args);
    if (name == "match") return match_command(args);
    throw fdmatch_error("fdmatch-tools: unknown command '" + shown_name(name) +
                            "' (try 'fdmatch-tools --help')\n",
                        2);
}

// Handles the program's own options and hands anything else to run_command with the arguments
// after the name. The "help COMMAND" form is tested before plain help, because asks_help is true
// for both.
int dispatch(int argc, char** argv) {
    if (argc < 2)
        throw fdmatch_error("fdmatch-tools: needs a command (try 'fdmatch-tools --help')\n", 2);
    const std::string name = argv[1];
    // Empty when the command stands alone, as argv + 2 is then argv + argc.
    const std::vector<std::string> args(argv + 2, argv + argc);
    const bool asks_help = name == "--help" || name == "-h" || name == "help";
    // "help --help" and "help -h" fail this test and get the general help below.
    if (name == "help" && !args.empty() && args[0] != "--help" && args[0] != "-h") {
        // "help COMMAND" is "COMMAND --help".
        if (args.size() > 1)
            throw fdmatch_error("fdmatch-tools help: takes one command name (try 'fdmatch-tools --help')\n", 2);
        // An unknown name after help gets the same error as it would on its own.
        return run_command(args[0], {"--help"});
    }
    if (asks_help) {
        std::fputs(help, stdout);
        return 0;
    }
    if (name == "--version") {
        std::fputs("fdmatch-tools 1.0\n", stdout);
        return 0;
    }
    return run_command(name, args);
}

}  // namespace

// Runs the command and turns the exceptions caught here into one message and an exit status: the
// error's own for fdmatch_error, 1 for lack of memory or a system error. Standard output is
// flushed last, so that buffered text that can't be written still changes the status.
int main(int argc, char** argv) {
    int status = 0;
    // Set up before dispatch, so that GDAL's messages during a command go through print_message.
    route_gdal_messages(print_message);
    try {
        status = dispatch(argc, argv);
    } catch (const fdmatch_error& e) {
        print_message(e.what());
        status = e.exit_status();
    } catch (const std::bad_alloc&) {
        // A fixed text, because composing one here could run out of memory again.
        print_message("fdmatch-tools: out of memory");
        status = 1;
    } catch (const std::system_error& e) {
        // What the system refused (a thread, a lock). Memory may be short
        // too: then the reason goes without the program's name.
        std::string line;
        // An exception thrown inside a handler isn't caught by the handlers beside it, so without
        // this inner try a failed allocation would leave main and end the program with no message
        // of its own.
        try {
            line = std::string("fdmatch-tools: ") + e.what();
        } catch (const std::bad_alloc&) {
            // An empty line tells the print below to fall back on e.what().
            line.clear();
        }
        print_message(line.empty() ? std::string_view(e.what()) : std::string_view(line));
        status = 1;
    }
    // Help and version go to standard output; a failed write of them is
    // reported like any other.
    if (std::fflush(stdout) != 0 && status == 0) {
        // Reached only while status is 0, so an earlier failure keeps its own message and status;
        // the flush itself runs either way.
        print_message(std::string("error writing standard output: ") + std::strerror(errno));
        status = 1;
    }
    return status;
}
