#include "matrix/svd.h"
