// The front of the readers: polygon text is told from its first line and
// read by the project's own reader, everything else goes to OGR.
#include "formats/shape_reader.h"

#include <string>
#include <utility>

#include <sys/stat.h>

#include "common/fdmatch_error.h"
#include "formats/ogr_input.h"
#include "formats/ogr_layer_reader.h"
#include "formats/polygon_text_reader.h"
#include "formats/ring_measures.h"

namespace fdmatch {

namespace {

// Polygon text has one unnamed layer of bare rings: asking for more is a
// mistake worth a refusal, not a silent default.
void refuse_attribute_options(const std::string& label, const read_options& options) {
    if (!options.layer.empty())
        throw fdmatch_error("error in " + label + ": polygon text has no layer named '" + options.layer + "'\n");
    if (!options.id_field.empty())
        throw fdmatch_error("error in " + label + ": polygon text has no field named '" + options.id_field +
                            "'\n");
    if (!options.where.empty())
        throw fdmatch_error("error in " + label + ": polygon text has no attributes to filter by\n");
    // A system stated for every input passes, since other inputs of the same command may need it;
    // one stated for this input alone is refused.
    if (!options.stated_crs.empty() && !options.stated_for_every_input)
        throw fdmatch_error("error in " + label + ": polygon text takes no coordinate system (" +
                            options.crs_option + "): its coordinates are planar\n");
}

read_summary read_text_shapes(ogr_input& input, const read_options& options, const shape_sink& sink) {
    const std::string& label = input.label();
    refuse_attribute_options(label, options);
    read_summary summary;
    // Called while the summary is still at its defaults, which is already right for polygon text:
    // no system, no layer and no reason.
    if (options.opened) options.opened(summary);
    read_polygon_text(input.source().lines(), label, [&](std::size_t index, std::vector<point2>& points) {
        // The id is the polygon's index as text. The points are moved out of the reader's vector,
        // so the reader can't count on them after this call.
        outline shape{std::to_string(index), std::move(points)};
        // Done before either sink is called, so that both get the ring without its repeated point.
        drop_closing_point(shape.points);
        ++summary.shapes;
        if (options.geometry_sink) {
            // One polygon with one ring and no holes. The points are copied, not moved, because
            // the shape sink below still needs them.
            shape_geometry whole{{{shape.points}}, false};
            options.geometry_sink(whole);
        }
        // A default frame is not local: the coordinates are handed over as they stand in the file.
        sink(shape, shape_frame{});
    });
    // Known only once all lines are read, so by then the opened callback has already run.
    if (summary.shapes == 0) throw fdmatch_error("error in " + label + ": no polygon in it (its count is 0)\n");
    return summary;
}

}  // namespace

read_summary read_shapes(const std::string& path, const read_options& options, const shape_sink& sink) {
    ogr_input input(path, options.role, options.max_input_size);
    if (input.holds_polygon_text()) return read_text_shapes(input, options, sink);
    return read_ogr_shapes(input, options, sink);
}

read_summary read_shapes(const std::string& path, const read_options& options, const shape_sink& sink,
                         const polygon_text_handler& read_text) {
    ogr_input input(path, options.role, options.max_input_size);
    // An empty file also goes to the caller's reader here, where the other overload would pass it
    // on unless it counts as polygon text. The attribute options are refused first, so they fail
    // for an empty file too.
    if (input.source().is_empty() || input.holds_polygon_text()) {
        refuse_attribute_options(input.label(), options);
        read_text(input.source().lines(), input.label());
        // Neither the sinks nor the opened callback are called on this path, so a count of 0
        // shapes here doesn't mean that nothing was read.
        return read_summary{};
    }
    return read_ogr_shapes(input, options, sink);
}

bool can_read_again(const std::string& path) {
    struct stat status;
    // "-" stands for standard input, so it is turned down before stat could find a file of that
    // name. A path that stat can't reach counts as not readable again.
    if (path == "-" || ::stat(path.c_str(), &status) != 0) return false;
    // stat follows symbolic links, so a link to a regular file passes, while a FIFO or a terminal
    // does not.
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

}  // namespace fdmatch
