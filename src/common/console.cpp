/*
 * Defines the one text_sink object that the header declares extern.
 */
#include "common/console.h"

text_sink console;
