// The layer needs every candidate's ring again, which the match did not keep:
// the candidate file is read a second time, in the same order, and each ring
// written as it arrives.
#include "common/fdmatch_error.h"
#include "tools/match_output.h"

namespace fdmatch {

void write_match_layer(const std::string& path, vector_format format, const map_input& maps,
                       const candidate_input& candidates, const candidate_source& source,
                       const std::vector<match_row>& rows) {
    match_writer writer(path, format, maps.index, candidates.summary.crs);
    if (!candidates.rings.empty() || rows.empty()) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            writer.add(rows[i], candidates.rings.at(i), candidates.frames.at(i));
        writer.finish();
        return;
    }
    const std::string changed = "error reading candidate file " + source.path +
                                " again: it no longer holds the shapes it held\n";
    std::size_t next = 0;
    read_shapes(source.path, source.reading, [&](outline& shape, const shape_frame& frame) {
        if (next >= rows.size() || shape.id != candidates.ids[next]) throw fdmatch_error(changed);
        writer.add(rows[next], shape, frame);
        ++next;
    });
    if (next != rows.size()) throw fdmatch_error(changed);
    writer.finish();
}

}  // namespace fdmatch
