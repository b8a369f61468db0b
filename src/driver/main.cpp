// fdmatch: matches the polygons of two files by their Fourier descriptors.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/fdmatch_error.h"
#include "common/text_sink.h"
#include "driver/run.h"
#include "driver/thread_count.h"

int main() {
    const auto console = std::make_unique<fdmatch::text_sink>();
    console->attach(stdout);
    int status = 0;
    try {
        fdmatch::run_fdmatch(stdin, *console,
                             fdmatch::matching_threads(std::getenv("FDMATCH_THREADS")));
    } catch (const fdmatch::fdmatch_error& e) {
        console->text(e.what(), std::char_traits<char>::length(e.what()));
        status = e.exit_status();
    }
    console->flush();
    return status;
}
