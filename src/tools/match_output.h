// The match command's outputs: one row per candidate, in candidate order, as
// a CSV or JSON table or as a GIS layer of the candidates carried onto the
// map.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/match_result.h"
#include "formats/match_writer.h"
#include "formats/vector_format.h"
#include "tools/match_inputs.h"

namespace fdmatch {

// The ids the rows' indexes refer to.
struct match_ids {
    const std::vector<std::string>& candidates;
    const std::vector<std::string>& maps;
    // Same-frame matching: the rows end in iou and hausdorff_distance.
    bool same_frame;
};

// CSV: the header, then one line per row, written by the common table
// writer: ids quoted when they hold a comma, a quote or a line break; reals
// with 17 significant digits; booleans as true and false; the fields of an
// unmatched candidate, and the runner-up's when there is none, empty.
void write_match_csv(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids);

// The same a batch at a time, for a table written as it is matched.
void write_match_csv_header(std::FILE* out, bool same_frame);
void write_match_csv_rows(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids);

// JSON: {"matches": [...]}, one object per row with the CSV's fields and
// fourier_score; null for a value that is absent or not finite.
void write_match_json(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids);
// The same a batch at a time: `rows_written` counts the rows before it.
void write_match_json_start(std::FILE* out);
void write_match_json_rows(std::FILE* out, const std::vector<match_row>& rows, const match_ids& ids,
                           std::size_t rows_written);
void write_match_json_end(std::FILE* out, std::size_t rows_written);

// A GIS layer at `destination`: each candidate's whole geometry as its read
// kept it (`candidates.geometries`, one per row), a MultiPolygon layer when
// any candidate or map shape is stored as one or has several polygons
// (`maps.multipolygon`). Throws fdmatch_error.
void write_match_layer(layer_destination destination, const map_input& maps, const candidate_input& candidates,
                       const std::vector<match_row>& rows);

}  // namespace fdmatch
