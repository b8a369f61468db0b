// The run's eight listing files, created empty at start in this order.
#pragma once

#include <cstdio>

#include "common/text_sink.h"

extern text_sink outputfile1;   // "b.dat"
extern text_sink outputfile;    // "a.dat"
extern text_sink outputfile2;   // "c.dat"
extern text_sink outputfile3;   // "d.dat"
extern text_sink outputfile22;  // "out.dat", stays empty
extern text_sink outputfiley;   // "y.dat", stays empty

// Role streams of the two files; nothing opens them.
extern std::FILE* mapfile;
extern std::FILE* canfile;

// Creates the eight files in the working directory: b.dat, a.dat, c.dat,
// d.dat, out.dat, out1.dat, x.dat, y.dat. Throws fdmatch_error naming the
// first one that can't be created.
void open_listing_files();

// Sends every listing stream to nowhere (the tools run the matcher so).
void discard_listing_files();
