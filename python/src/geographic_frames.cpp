/*
 * Converts between pybind11 arrays and the geographic projection code, so that longitude and
 * latitude rings can be matched as planar outlines and the results carried back. Projecting hands
 * out one frame per kept ring as a row of four numbers, and carrying a candidate onto its map
 * shape or measuring its move later takes those rows back in, so writer and reader must agree on
 * the column order. Python objects are read into vectors first, the projection work runs with the
 * GIL released, and new arrays are made once it is held again. Without GDAL the same functions
 * exist but refuse the work.
 */
#include "geographic_frames.h"

#include <cmath>
#include <limits>
#include <string>

#ifdef FDMATCH_PYTHON_GEOGRAPHIC
#include "catalog/match_distance.h"
#include "catalog/shape_descriptor.h"
#include "common/fdmatch_error.h"
#include "formats/frame_carry.h"
#include "formats/geographic_shapes.h"
#include "formats/match_geometry.h"
#endif

namespace py = pybind11;

namespace fdmatch_python {

#ifdef FDMATCH_PYTHON_GEOGRAPHIC

namespace {

using centres_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Copies the points out, so that later steps can change them in place without touching the
// caller's array and can run without the GIL. An array of size zero gives an empty ring whatever
// its shape, which is how an empty part arrives.
std::vector<fdmatch::point2> ring_of(const py::handle& item, const std::string& name) {
    const auto a = centres_array::ensure(item);
    // ensure() gives a null array, with no Python error left set, when the item can't be
    // converted, so that has to be tested before the shape is asked for.
    if (!a || (a.size() > 0 && (a.ndim() != 2 || a.shape(1) != 2)))
        throw py::value_error(name + ": needs an (n, 2) array of longitude, latitude");
    const auto count = a.size() == 0 ? 0 : static_cast<std::size_t>(a.shape(0));
    std::vector<fdmatch::point2> ring(count);
    const double* xy = a.data();
    for (std::size_t i = 0; i < count; ++i) {
        // The article is split between the two strings: " has a" is followed by " NaN" or by "n
        // infinite", giving "has a NaN" or "has an infinite". A point with one NaN and one
        // infinite coordinate is reported as NaN.
        if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1]))
            throw py::value_error(name + ": point " + std::to_string(i) + " has a" +
                                  (std::isnan(xy[2 * i]) || std::isnan(xy[2 * i + 1]) ? " NaN" : "n infinite") +
                                  " coordinate");
        ring[i] = {xy[2 * i], xy[2 * i + 1]};
    }
    return ring;
}

// A frame as four numbers: its centre, whether it is cylindrical (a shape
// round the globe), and where its longitudes are written back from.
constexpr py::ssize_t FRAME_WIDTH = 4;

// Reads FRAME_WIDTH consecutive doubles in the column order project_geographic writes: x, y,
// cylindrical, longitude. A third number other than 0 means cylindrical.
fdmatch::shape_frame frame_at(const double* f) { return {true, f[0], f[1], f[2] != 0, f[3]}; }

// Takes exactly `count` rows, because callers index the result by map or candidate number. For a
// count of 0 it still wants a (0, 4) array, which is what project_geographic returns when it keeps
// no ring.
std::vector<fdmatch::shape_frame> frames_of(const py::handle& centres, std::size_t count, const char* role) {
    const auto a = centres_array::ensure(centres);
    if (!a || a.ndim() != 2 || a.shape(1) != FRAME_WIDTH || static_cast<std::size_t>(a.shape(0)) != count)
        throw py::value_error(std::string("the ") + role + " frames are not one (x, y, cylindrical, longitude) per shape");
    std::vector<fdmatch::shape_frame> frames(count);
    // The array is C-contiguous after ensure(), so row i starts 4 * i doubles in: row 2 at the
    // ninth double.
    for (std::size_t i = 0; i < count; ++i) frames[i] = frame_at(a.data() + FRAME_WIDTH * i);
    return frames;
}

// Only the number of values is checked, so a plain row of shape (4,) and a (1, 4) slice of the
// frames array both pass.
fdmatch::shape_frame one_frame(const py::handle& frame, const char* role) {
    const auto a = centres_array::ensure(frame);
    if (!a || a.size() != FRAME_WIDTH)
        throw py::value_error(std::string("the ") + role + " frame is not (x, y, cylindrical, longitude)");
    return frame_at(a.data());
}

}  // namespace

bool projects_geographic() { return true; }

py::tuple project_geographic(const py::list& shapes, const py::list& names, const std::string& crs_definition,
                             bool all_parts) {
    if (names.size() != shapes.size()) throw py::value_error("project_geographic: one name per shape");
    std::vector<std::vector<std::vector<fdmatch::point2>>> rings(shapes.size());
    std::vector<std::string> shape_names(shapes.size());
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        // Goes through str(), so a name may be an integer or another object that converts.
        shape_names[s] = py::str(names[s]).cast<std::string>();
        // reinterpret_borrow checks no type, so each shape has to be a list already.
        for (const py::handle& ring : py::reinterpret_borrow<py::list>(shapes[s]))
            rings[s].push_back(ring_of(ring, shape_names[s]));
    }
    // kept, shape_of, part_of and frames run in parallel: entry i of each describes the same ring,
    // so they must be pushed together.
    std::vector<std::vector<fdmatch::point2>> kept;
    std::vector<std::size_t> shape_of, part_of;
    std::vector<fdmatch::shape_frame> frames;
    {
        // From here to the end of the block no Python object may be touched. An exception thrown
        // inside takes the GIL back as the block unwinds, before it reaches pybind11.
        py::gil_scoped_release unlocked;
        const fdmatch::geographic_shapes system(fdmatch::shape_crs::from_definition(crs_definition));
        for (std::size_t s = 0; s < rings.size(); ++s) {
            std::vector<std::size_t> parts;
            if (all_parts) {
                for (std::size_t k = 0; k < rings[s].size(); ++k)
                    if (rings[s][k].size() >= 2) parts.push_back(k);
            } else {
                const std::size_t largest = fdmatch::geographic_shapes::largest_part(rings[s]);
                // An index past the last ring means there is no part to keep, so the shape adds
                // nothing to the results.
                if (largest < rings[s].size()) parts.push_back(largest);
            }
            for (std::size_t k : parts) {
                kept.push_back(std::move(rings[s][k]));
                // Projects the ring in place, so kept holds planar coordinates afterwards and the
                // frame returned is needed to get back to longitude and latitude.
                frames.push_back(system.project(kept.back(), shape_names[s]));
                shape_of.push_back(s);
                // k counts the parts as given, not those kept: with all_parts, rings of 5, 0 and 4
                // points yield parts 0 and 2.
                part_of.push_back(k);
            }
        }
    }
    py::list arrays, shapes_kept, parts_kept;
    py::array_t<double> centres({static_cast<py::ssize_t>(frames.size()), FRAME_WIDTH});
    auto c = centres.mutable_unchecked<2>();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        py::array_t<double> ring({static_cast<py::ssize_t>(kept[i].size()), py::ssize_t{2}});
        auto r = ring.mutable_unchecked<2>();
        for (std::size_t k = 0; k < kept[i].size(); ++k) {
            r(static_cast<py::ssize_t>(k), 0) = kept[i][k].x;
            r(static_cast<py::ssize_t>(k), 1) = kept[i][k].y;
        }
        arrays.append(ring);
        shapes_kept.append(shape_of[i]);
        parts_kept.append(part_of[i]);
        c(static_cast<py::ssize_t>(i), 0) = frames[i].centre_x;
        c(static_cast<py::ssize_t>(i), 1) = frames[i].centre_y;
        c(static_cast<py::ssize_t>(i), 2) = frames[i].cylindrical ? 1.0 : 0.0;
        c(static_cast<py::ssize_t>(i), 3) = frames[i].longitude_from;
    }
    return py::make_tuple(arrays, shapes_kept, parts_kept, centres);
}

// The transform was fitted between projected outlines, so it means something only between the two
// frames: each ring goes into the candidate's frame, is transformed there and leaves through the
// map shape's. Polygons and rings come back in the nesting and order given, empty ones included.
py::list carry_geographic(const py::list& polygons, const std::string& crs_definition, const std::string& name,
                          const py::handle& from_frame, const py::handle& to_frame,
                          const fdmatch::similarity_transform& transform, bool mirrored) {
    const fdmatch::shape_frame from = one_frame(from_frame, "candidate");
    const fdmatch::shape_frame to = one_frame(to_frame, "map");
    std::vector<std::vector<std::vector<fdmatch::point2>>> rings;
    for (const py::handle& polygon : polygons) {
        rings.emplace_back();
        for (const py::handle& ring : py::reinterpret_borrow<py::list>(polygon)) rings.back().push_back(ring_of(ring, name));
    }
    {
        py::gil_scoped_release unlocked;
        const fdmatch::geographic_shapes system(fdmatch::shape_crs::from_definition(crs_definition));
        for (auto& polygon : rings)
            for (auto& ring : polygon) {
                system.into_frame(ring, from, name);
                ring = fdmatch::carried_onto_map(ring, transform, mirrored);
                system.out_of_frame(ring, to, name);
            }
    }
    py::list out;
    for (const auto& polygon : rings) {
        py::list carried;
        for (const auto& ring : polygon) {
            py::array_t<double> a({static_cast<py::ssize_t>(ring.size()), py::ssize_t{2}});
            auto r = a.mutable_unchecked<2>();
            for (std::size_t k = 0; k < ring.size(); ++k) {
                r(static_cast<py::ssize_t>(k), 0) = ring[k].x;
                r(static_cast<py::ssize_t>(k), 1) = ring[k].y;
            }
            carried.append(a);
        }
        out.append(carried);
    }
    return out;
}

// As fdmatch-tools match measures them: the candidate's centre, in its own
// frame, carried into its map shape's frame, against where the transform
// puts it.
void measure_moves_across_frames(std::vector<fdmatch::match_row>& rows, const fdmatch::catalogue& maps,
                                 const std::vector<fdmatch::outline_view>& candidates, const py::object& frames) {
    // The centroid fields stay as the match filled them, which is right when both sides share one
    // coordinate system.
    if (frames.is_none()) return;
    const py::tuple parts = frames.cast<py::tuple>();
    if (parts.size() != 3) throw py::value_error("frames: needs (crs, map centres, candidate centres)");
    const fdmatch::shape_crs crs = fdmatch::shape_crs::from_definition(parts[0].cast<std::string>());
    // One frame for each map outline in the catalogue, matched or not, because row.map indexes
    // this vector directly.
    const std::vector<fdmatch::shape_frame> to = frames_of(parts[1], maps.size(), "map");
    const std::vector<fdmatch::shape_frame> from = frames_of(parts[2], candidates.size(), "candidate");
    const int harmonics = maps.harmonics();
    // Declared after `parts`, so it is destroyed first and the GIL is held again when the tuple's
    // reference is dropped.
    py::gil_scoped_release unlocked;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t c = 0; c < rows.size(); ++c) {
        fdmatch::match_row& row = rows[c];
        // NO_MATCH is the largest size_t, so to.at() would throw on it.
        if (row.map == fdmatch::NO_MATCH) continue;
        const fdmatch::point2 centre =
            fdmatch::candidate_area_centroid(fdmatch::describe_outline(candidates.at(c), harmonics));
        std::vector<fdmatch::point2> where = {centre};
        // A centre that can't be carried becomes a NaN point, so one such candidate doesn't end
        // the call for the remaining rows.
        if (!fdmatch::carry_between_frames(where, from.at(c), to.at(row.map), crs)) where = {{nan, nan}};
        // Both points are now in the map shape's frame, so their difference is a real move: from
        // (100, 50) to (103, 54) is (3, 4), a distance of 5.
        fdmatch::set_centroid_move(row, where[0], fdmatch::transformed_point(centre, row.transform, row.mirrored));
    }
}

#else

bool projects_geographic() { return false; }

// Keeps the signature of the GDAL build, so the module binds the same functions either way and the
// refusal comes only when one is called.
py::tuple project_geographic(const py::list&, const py::list&, const std::string&, bool) {
    throw py::value_error("this fdmatch was built without GDAL, so it can't project longitude and latitude: "
                          "project the shapes first (to_crs)");
}

py::list carry_geographic(const py::list&, const std::string&, const std::string&, const py::handle&,
                          const py::handle&, const fdmatch::similarity_transform&, bool) {
    throw py::value_error("this fdmatch was built without GDAL, so it can't carry longitude and latitude");
}

void measure_moves_across_frames(std::vector<fdmatch::match_row>&, const fdmatch::catalogue&,
                                 const std::vector<fdmatch::outline_view>&, const py::object& frames) {
    // Matching calls this even for planar shapes, passing None, so only real frames may be refused
    // here.
    if (!frames.is_none())
        throw py::value_error("this fdmatch was built without GDAL, so it can't measure across lon/lat frames");
}

#endif

}  // namespace fdmatch_python
