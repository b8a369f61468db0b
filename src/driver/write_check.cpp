/*
 * The sink's write_error() serves as an errno value, zero meaning no failure, and strerror words
 * the reason.
 */
#include "driver/write_check.h"

#include <cstring>

#include "common/fdmatch_error.h"

namespace fdmatch {

void check_written(const text_sink& sink, const std::string& what) {
    if (sink.write_error() != 0)
        throw fdmatch_error("error writing " + what + ": " + std::strerror(sink.write_error()) +
                            "\n");
}

}  // namespace fdmatch
