// The one error type of the system: it carries the exact line to print.
#pragma once

#include "fdmatch/error.h"
