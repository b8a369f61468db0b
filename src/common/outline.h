// One shape as the file formats hand it over: the public outline types.
#pragma once

#include "fdmatch/outline.h"
