// fdmatch: matches the polygons of two files by their Fourier descriptors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "common/text_sink.h"
#include "driver/run.h"
#include "driver/thread_count.h"
#include "driver/write_check.h"

namespace {

const char usage[] =
    "Usage: fdmatch\n"
    "\n"
    "fdmatch asks on standard input for the name of a map file and then of a\n"
    "candidate file of polygons, matches every candidate against every map polygon\n"
    "by its Fourier descriptors, then again with the two files' roles exchanged.\n"
    "It prints its working values and each pass's best pair on standard output and\n"
    "writes the listing files b.dat, a.dat, c.dat, d.dat, out.dat, out1.dat, x.dat\n"
    "and y.dat in the working directory. Exit status: 0 at the end of the run,\n"
    "1 on a file that can't be read or written, 2 on any other argument.\n"
    "fdmatch-tools is its scriptable companion: one row per pair, DXF, SVG and\n"
    "synthetic candidates (fdmatch-tools --help).\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

const char version[] = "fdmatch " FDMATCH_VERSION "\n";

// fdmatch takes no arguments but these two (and -h for --help): anything
// else would be a setting the user expects to take effect, so it is refused
// before any file is created.
void answer_arguments(int argc, char** argv, fdmatch::text_sink& console) {
    if (std::strcmp(argv[1], "-h") == 0) {
        // -h is --help in every way, so "-h extra" is refused for "extra".
        char long_help[] = "--help";
        const std::unique_ptr<char*[]> same(new char*[static_cast<std::size_t>(argc)]);
        for (int k = 0; k < argc; ++k) same[k] = argv[k];
        same[1] = long_help;
        answer_arguments(argc, same.get(), console);
        return;
    }
    const bool alone = argc == 2;
    if (alone && std::strcmp(argv[1], "--help") == 0) {
        console.text(usage);
        return;
    }
    if (alone && std::strcmp(argv[1], "--version") == 0) {
        console.text(version);
        return;
    }
    const bool first_known =
        std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
    // Shown with its control characters as '?', so the message stays one line.
    std::string unexpected = first_known ? argv[2] : argv[1];
    for (char& c : unexpected)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    throw fdmatch::fdmatch_error("error: unexpected argument " + unexpected +
                                     " (fdmatch asks for its two file names; see fdmatch --help)\n",
                                 2);
}

// The run's last line goes to the console like every other. When the console
// itself has failed it is written to standard output once more anyway: the
// failure may have passed, and fdmatch writes nothing to standard error, so
// otherwise the exit status alone tells.
void print_last_line(const char* line, fdmatch::text_sink& console) {
    if (console.write_error() == 0) {
        console.text(line, std::strlen(line));
        console.flush();
        if (console.write_error() == 0) return;
    }
    std::clearerr(stdout);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const auto console = std::make_unique<fdmatch::text_sink>();
    console->attach(stdout);
    int status = 0;
    try {
        if (argc > 1)
            answer_arguments(argc, argv, *console);
        else
            fdmatch::run_fdmatch(stdin, *console,
                                 fdmatch::matching_threads(std::getenv("FDMATCH_THREADS")));
        console->flush();
        fdmatch::check_written(*console, fdmatch::CONSOLE_NAME);
    } catch (const fdmatch::fdmatch_error& e) {
        print_last_line(e.what(), *console);
        status = e.exit_status();
    }
    return status;
}
