// Reads shapes from any vector file OGR opens, or from the project's own
// polygon text, and hands them over one at a time in file order, so memory
// holds one polygon however large the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/outline.h"
#include "formats/shape_crs.h"
#include "formats/shape_frame.h"
#include "formats/shape_geometry.h"
#include "polygon/line_reader.h"

namespace fdmatch {

// Which parts of a multipolygon become shapes.
enum class part_choice {
    largest,  // the outer ring of the part of largest area, under the feature's id
    all,      // every part its own shape, id suffixed "#k", k the 0-based part index
};

struct read_summary;

struct read_options {
    // Names the file in messages: "map file", "candidate file".
    std::string role = "input file";
    std::string layer;     // empty: the first layer
    // Empty: the feature id (polygon text: the 0-based index). A feature
    // whose id field is null gets the empty id.
    std::string id_field;
    std::string where;     // OGR attribute filter; empty: every feature
    part_choice parts = part_choice::largest;
    // The system the shapes are brought into before they are handed over:
    // a candidate file is read with the map's (read_summary::crs). Unset:
    // the layer's own. Either side without a system leaves the
    // coordinates as they are.
    std::optional<shape_crs> target;
    // The system the user says the coordinates are in: it takes the place
    // of the layer's own, or gives one to a layer without. Empty: the
    // layer's own. Polygon text takes none: it refuses one stated for it
    // alone, and passes by one stated for every input of a command at once.
    shape_crs stated_crs;
    bool stated_for_every_input = false;
    // The option that states this input's system, named in messages that
    // tell how to state one ("--map-crs").
    std::string crs_option = "--crs";
    // OGR open options of the file's driver, each KEY=VALUE; polygon text
    // has no driver to take them.
    std::vector<std::string> open_options;
    // Receives a one-line note (ending in a line feed) on how the file was
    // read: a layer without a system whose coordinates could all be
    // longitude and latitude. Unset: no note is made.
    std::function<void(const std::string& line)> note;
    // Set: told each shape's whole geometry just before the sink gets the
    // shape, in the same coordinates: the feature's every polygon with its
    // holes (part_choice::all: the shape's own polygon and holes), for an
    // output that writes the shape back as it was read.
    std::function<void(shape_geometry& whole)> geometry_sink;
    // Set: told, before the first shape is read, what the summary will say
    // of the system (crs, layer, geographic_reason), so that a second input
    // brought into this one's system can be read alongside.
    std::function<void(const read_summary& opened)> opened;
    // The most bytes of a stream (standard input, a FIFO) copied for OGR to
    // read; a longer one is refused, naming --max-input-size.
    std::uint64_t max_input_size = std::uint64_t{1} << 32;
};

struct read_summary {
    std::size_t shapes = 0;   // handed to the sink
    std::size_t skipped = 0;  // features without a polygon geometry
    // The system the shapes' frames refer to: the target when the layer
    // was brought into it, else the layer's own; empty for polygon text
    // and layers without one.
    shape_crs crs;
    std::string layer;  // the layer read; empty for polygon text
    // Why the layer's coordinates were taken as longitude and latitude
    // ("--crs says WGS 84", "KML is longitude/latitude by its standard");
    // empty when they were not.
    std::string geographic_reason;
    // Ids read that were not valid UTF-8, each handed over with its bad
    // parts as U+FFFD (valid_utf8).
    std::size_t repaired_ids = 0;
};

// Receives each shape: its id and the points of its outer ring, never
// repeating the first point at the end; for a geographic layer they are
// metres about the shape's own centroid, and `frame` says where that is.
// Holes are ignored. The sink may move the outline away.
using shape_sink = std::function<void(outline& shape, const shape_frame& frame)>;

// Reads `path` ("-": standard input; a FIFO or a process substitution is
// read once). Polygon text is told from its content; every other file is
// opened by OGR, which picks the driver from the file itself.
//
// Throws fdmatch_error (exit status 1) with one line naming the role and
// file when the file can't be opened (with the system's or OGR's reason),
// is refused by its driver, has no such layer or id field, holds a point
// that can't be carried into the target system, or yields no usable
// polygon; a sink's exception passes through unchanged. A layer taken as
// longitude and latitude (by its file, its format's standard or the stated
// system) with a point outside -540..540, -90..90 is refused in one line that
// says why it was so taken and names options.crs_option.
read_summary read_shapes(const std::string& path, const read_options& options, const shape_sink& sink);

// Reads polygon text in read_shapes' stead, from its lines; `file_label`
// ("map file a.txt") names it in messages.
using polygon_text_handler = std::function<void(line_reader& lines, const std::string& file_label)>;

// As read_shapes, for a caller that reads polygon text by rules of its own
// (fdmatch's capacities and messages, say): polygon text, and an empty
// file, go to `read_text` instead, and the summary it returns is empty. A
// layer, id field or filter asked of polygon text is refused as by
// read_shapes.
read_summary read_shapes(const std::string& path, const read_options& options, const shape_sink& sink,
                         const polygon_text_handler& read_text);

// Whether `path` can be read a second time (a regular file or a
// directory), so a caller need not keep every ring it will write later.
bool can_read_again(const std::string& path);

}  // namespace fdmatch
