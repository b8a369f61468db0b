// The layer is written from the geometries the candidates' read kept, row
// by row, so each feature is the shape its row was matched from.
#include <stdexcept>

#include "tools/match_output.h"

namespace fdmatch {

void write_match_layer(layer_destination destination, const map_input& maps, const candidate_input& candidates,
                       const std::vector<match_row>& rows) {
    if (candidates.geometries.size() != rows.size() || candidates.frames.size() != rows.size())
        throw std::logic_error("write_match_layer: the candidates' geometries were not kept");
    destination.multipolygon = maps.multipolygon;
    for (const shape_geometry& geometry : candidates.geometries)
        if (geometry.multi || geometry.polygons.size() > 1) destination.multipolygon = true;
    match_writer writer(destination, maps.index, candidates.summary.crs);
    for (std::size_t i = 0; i < rows.size(); ++i)
        writer.add(rows[i], candidates.ids.at(i), candidates.geometries[i], candidates.frames[i]);
    writer.finish();
}

}  // namespace fdmatch
