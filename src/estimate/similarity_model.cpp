#include "estimate/similarity_model.h"
double sc0;
double teta0;
double deltat0;
