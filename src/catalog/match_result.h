// The answer for one candidate of a catalogue match: the public row.
#pragma once

#include "fdmatch/match.h"
