#include "estimate/least_squares.h"
