// One-to-one assignment of candidates to map outlines over sparse shortlists:
// declared with the public face.
#pragma once

#include "fdmatch/assignment.h"
