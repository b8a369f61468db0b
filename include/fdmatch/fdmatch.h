// fdmatch: outlines matched by Fourier descriptors. Everything a program
// built on the library uses.
#pragma once

#include "fdmatch/assignment.h"
#include "fdmatch/catalogue.h"
#include "fdmatch/error.h"
#include "fdmatch/match.h"
#include "fdmatch/outline.h"
