// The run's eight listing files, created empty at start in this order.
#pragma once

#include "common/text_sink.h"

namespace fdmatch {

struct listing_files {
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
};

}  // namespace fdmatch
