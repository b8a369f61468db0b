// The console: everything the system prints on standard output goes here.
#pragma once

#include "common/text_sink.h"

// Discards until the program attaches it to standard output; the tools leave
// it discarding to run the matcher without its working values.
extern text_sink console;
