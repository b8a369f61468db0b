// fdmatch: matches the polygons of two files by their Fourier descriptors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "common/fdmatch_error.h"
#include "common/text_escaping.h"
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
    const std::string unexpected = fdmatch::shown_name(first_known ? argv[2] : argv[1]);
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

// What the system refused (a thread, a lock) as one line, its control
// characters as '?', made without allocating: memory may be short too.
struct refusal_line {
    char text[200];
    explicit refusal_line(const std::system_error& e) {
        std::snprintf(text, sizeof text, "error: %s\n", e.what());
        const std::size_t end = std::strlen(text);
        for (std::size_t k = 0; k + 1 < end; ++k)
            if (static_cast<unsigned char>(text[k]) < 0x20 || text[k] == 0x7f) text[k] = '?';
        text[end - 1] = '\n';
    }
};

const char out_of_memory[] = "error: out of memory\n";

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<fdmatch::text_sink> console;
    try {
        console = std::make_unique<fdmatch::text_sink>();
    } catch (const std::bad_alloc&) {
        std::fputs(out_of_memory, stdout);
        return 1;
    }
    console->attach(stdout);
    int status = 0;
    // Running out of memory or of threads ends the run like bad input: one
    // line on standard output, exit 1, nothing on standard error.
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
    } catch (const std::bad_alloc&) {
        print_last_line(out_of_memory, *console);
        status = 1;
    } catch (const std::system_error& e) {
        print_last_line(refusal_line(e).text, *console);
        status = 1;
    }
    return status;
}
