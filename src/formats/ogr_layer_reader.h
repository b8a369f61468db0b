// Reads one layer of a data source through OGR. Internal to the formats
// layer; read_shapes is its front.
#pragma once

#include "formats/ogr_input.h"
#include "formats/shape_reader.h"

namespace fdmatch {

read_summary read_ogr_shapes(ogr_input& input, const read_options& options, const shape_sink& sink);

}  // namespace fdmatch
