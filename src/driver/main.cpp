// fdmatch: matches the polygons of two files by their Fourier descriptors.
#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/fdmatch_error.h"
#include "driver/run.h"

int main() {
    console.attach(stdout);
    int status = 0;
    try {
        run_fdmatch(stdin);
    } catch (const fdmatch_error& e) {
        console.text(e.what(), std::char_traits<char>::length(e.what()));
        status = e.exit_status();
    }
    console.flush();
    return status;
}
