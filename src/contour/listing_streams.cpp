/*
 * Defines the two global sinks that the header declares extern.
 */
#include "contour/listing_streams.h"

text_sink outputfilex;
text_sink outputfile11;
