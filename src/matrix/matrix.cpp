#include "matrix/matrix.h"
row_matrix::~row_matrix() {}
