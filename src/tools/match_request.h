// What one run of the match command asks for, from its command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalogue_match.h"
#include "formats/shape_reader.h"
#include "formats/vector_format.h"

namespace fdmatch {

enum class table_format { csv, json };

// Where the rows go: a table (CSV or JSON) on a stream or in a file, or a
// GIS layer written by OGR.
struct match_destination {
    std::string path;  // "-" or empty: standard output
    table_format table = table_format::csv;
    std::optional<vector_format> layer;  // set: a GIS layer, `table` unused
    std::string layer_name;              // --output-layer; empty: the file's stem
    bool overwrite = false;              // --overwrite
    // An extension of neither a table nor a GIS format: refused by
    // refuse_unwritable_output, once an output that is an input has been.
    bool unknown_extension = false;
};

struct match_request {
    std::string map_path;
    std::string candidate_path;
    read_options map_reading;
    read_options candidate_reading;  // its target is set once the map is read
    match_options matching;
    match_destination destination;
    std::string svg_path;  // empty: no picture of the match
    bool help = false;
};

// Parses the arguments after "match". Throws fdmatch_error with exit status
// 2 and one line for an unknown option, a number that is not one or out of
// range, a format that disagrees with the output's extension,
// --output-layer for a table, both
// inputs on standard input, or a picture (--svg) that can't be drawn: on
// standard output, onto the output, or from an input on standard input,
// which it reads again.
match_request parse_match_request(const std::vector<std::string>& args);

// Throws the usage error (exit status 2, one line) for an output whose
// extension is neither a table nor a GIS format, or whose format this GDAL
// can't write.
void refuse_unwritable_output(const match_destination& destination);

}  // namespace fdmatch
