// The listing files written by the contour stage; the run driver opens them.
#pragma once

#include "common/text_sink.h"

extern text_sink outputfilex;   // "x.dat": the resampled points
extern text_sink outputfile11;  // "out1.dat": the Fourier series
