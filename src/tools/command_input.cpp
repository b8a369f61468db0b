/*
 * Loads an input into a polygon list of fixed capacity, keeping ids and frames at the same indexes
 * as the polygons. read_shapes is given two callbacks: one appends a single shape per call, the
 * other parses polygon text as a whole and fills in default ids and frames. For a pair of inputs
 * the map is read first, because its coordinate system becomes the target of the candidates.
 */
#include "tools/command_input.h"

#include <utility>
#include <vector>

#include "common/fdmatch_error.h"
#include "polygon/line_reader.h"
#include "polygon/polygon_reader.h"

namespace fdmatch {

command_input read_command_input(const std::string& path, const read_options& options) {
    command_input input;
    // The reference below stays bound to this list, while take_text puts another one into
    // input.polygons; a shape taken after that would not reach the result.
    input.polygons = new_polylist();
    polylist_type& list = *input.polygons;
    const std::string label = input_label(path, options.role);
    const auto take_shape = [&](outline& shape, const shape_frame& frame) {
        // A GIS ring is closed, and these commands follow fdmatch's rule that
        // a path is closed only when its last point repeats its first: the
        // closing point the reader dropped comes back, so the closing edge
        // is sampled as it is for closed polygon text.
        std::vector<point2>& ring = shape.points;
        // The comparison is exact. The empty test guards front() and back(); a ring of one point
        // gets no copy and is refused below for having fewer than two.
        if (!ring.empty() && (ring.back().x != ring.front().x || ring.back().y != ring.front().y))
            ring.push_back(ring.front());
        if (list.num_poly == MAX_POLYGONS)
            throw fdmatch_error("error in " + label + ": more than " + std::to_string(MAX_POLYGONS) +
                                " polygons, the most this command takes (fdmatch-tools match takes any number)\n");
        // Counted after the closing point came back: an open ring of exactly MAX_POINTS points is
        // one too many here.
        if (shape.points.size() > static_cast<std::size_t>(MAX_POINTS))
            throw fdmatch_error("error in " + label + ": shape '" + shape.id + "' has " +
                                std::to_string(shape.points.size()) + " points, more than the " +
                                std::to_string(MAX_POINTS) + " this command takes\n");
        if (shape.points.size() < 2)
            throw fdmatch_error("error in " + label + ": shape '" + shape.id + "' has fewer than two points\n");
        poly_type& polygon = list.list[list.num_poly++];
        polygon.num_points = static_cast<int>(shape.points.size());
        for (int k = 0; k < polygon.num_points; ++k)
            polygon.points[k] = pt_type{shape.points[k].x, shape.points[k].y, 1.0, 0.0};
        // The id is moved out last, since the refusals above still quote it.
        input.ids.push_back(std::move(shape.id));
        input.frames.push_back(frame);
    };
    const auto take_text = [&](line_reader& lines, const std::string&) {
        input.polygons = read_polygon_list(lines, label, STRICT_POLICY);
        for (int j = 0; j < input.polygons->num_poly; ++j) input.ids.push_back(std::to_string(j));
        input.frames.assign(input.polygons->num_poly, shape_frame{});
    };
    const read_summary summary = read_shapes(path, options, take_shape, take_text);
    input.crs = summary.crs;
    input.skipped = summary.skipped;
    return input;
}

map_and_candidates read_map_and_candidates(const std::string& map_path, const read_options& map_options,
                                           const std::string& candidate_path, read_options candidate_options) {
    map_and_candidates inputs;
    inputs.maps = read_command_input(map_path, map_options);
    // Standard input can be consumed only once, so candidates() then answers with the maps and the
    // candidate options go unused.
    inputs.same_input = map_path == "-" && candidate_path == "-";
    if (inputs.same_input) return inputs;
    // A map without a coordinate system, such as polygon text, leaves the caller's target in
    // force.
    if (!inputs.maps.crs.empty()) candidate_options.target = inputs.maps.crs;
    inputs.read_candidates = read_command_input(candidate_path, candidate_options);
    return inputs;
}

std::string skipped_note(const command_input& input, const std::string& path, const std::string& role) {
    if (input.skipped == 0) return "";
    return std::to_string(input.skipped) + (input.skipped == 1 ? " feature" : " features") +
           " without a polygon skipped in " + input_label(path, role) + "\n";
}

}  // namespace fdmatch
