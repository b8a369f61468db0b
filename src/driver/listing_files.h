// The run's eight listing files: created empty once both polygon files are
// read, in this order, and checked for lost writes when they are closed.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "common/text_sink.h"

namespace fdmatch {

struct listing_files {
    static constexpr int COUNT = 8;

    listing_files() = default;
    // Sinks that buffer `capacity` bytes each: a worker's, that only keep
    // its lines.
    explicit listing_files(std::size_t capacity);

    text_sink outputfile1;   // "b.dat"
    text_sink outputfile;    // "a.dat"
    text_sink outputfile2;   // "c.dat"
    text_sink outputfile3;   // "d.dat"
    text_sink outputfile22;  // "out.dat", stays empty
    text_sink outputfile11;  // "out1.dat": the Fourier series
    text_sink outputfilex;   // "x.dat": the resampled points
    text_sink outputfiley;   // "y.dat", stays empty

    // Creates the eight files in the working directory: b.dat, a.dat, c.dat,
    // d.dat, out.dat, out1.dat, x.dat, y.dat. Throws fdmatch_error naming
    // the first one that can't be created.
    void open();
    // Throws fdmatch_error naming the first file, in the order above, that
    // a write has failed on, with the system's reason.
    void check() const;
    // Closes the eight files, then check().
    void close();

    // Keeps what is written to the eight from now on in memory.
    void collect();
    // Moves what each kept, in the order above, into out[0] .. out[7].
    void take_collected(std::string* out);
    // Writes text[0] .. text[7] to the eight, in the order above.
    void write(const std::string* text);
};

// Whether `file` (as fstat gives it) is the file one of the listing names in
// the working directory stands for: the same device and inode, so a hard
// link, a symbolic link or a path such as ./x.dat is caught as well.
bool is_a_listing_file(const struct stat& file);

}  // namespace fdmatch
