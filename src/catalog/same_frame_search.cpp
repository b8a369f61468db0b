// The R-tree is Boost.Geometry's, built by packing (so its shape, and the
// order it is searched in, depend only on the boxes); what it returns is
// sorted by map index before anything is fitted, so the rows never depend
// on the tree's layout.
#include "catalog/same_frame_search.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <limits>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "catalog/outline_alignment.h"

namespace fdmatch {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using cplx = std::complex<double>;
using geo_point = bg::model::d2::point_xy<double>;
using geo_box = bg::model::box<geo_point>;
using geo_polygon = bg::model::polygon<geo_point>;
using geo_line = bg::model::linestring<geo_point>;
using boxed = std::pair<geo_box, std::size_t>;

// The samples (map) or vertices (candidate) in the outline's own
// coordinates.
std::vector<cplx> placed(const shape_descriptor& shape, const std::vector<cplx>& normalised) {
    std::vector<cplx> out;
    out.reserve(normalised.size());
    const cplx centre(shape.centroid.x, shape.centroid.y);
    for (const cplx& z : normalised) out.push_back(centre + shape.size * z);
    return out;
}

geo_box box_of(const std::vector<cplx>& points) {
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const cplx& p : points) {
        min_x = std::min(min_x, p.real());
        max_x = std::max(max_x, p.real());
        min_y = std::min(min_y, p.imag());
        max_y = std::max(max_y, p.imag());
    }
    return {{min_x, min_y}, {max_x, max_y}};
}

}  // namespace

struct map_box_index::tree {
    bgi::rtree<boxed, bgi::rstar<16>> boxes;
};

map_box_index::map_box_index(const map_catalogue& maps) : tree_(std::make_unique<tree>()) {
    std::vector<boxed> boxes;
    boxes.reserve(maps.size());
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const shape_descriptor shape = maps.outline_as_read(m);
        if (!shape.usable || shape.samples.empty()) continue;
        boxes.emplace_back(box_of(placed(shape, shape.samples)), m);
    }
    // The range constructor packs the tree.
    tree_->boxes = bgi::rtree<boxed, bgi::rstar<16>>(boxes.begin(), boxes.end());
}

map_box_index::~map_box_index() = default;

void map_box_index::reach(double min_x, double min_y, double max_x, double max_y, double radius,
                          std::vector<std::size_t>& out) const {
    out.clear();
    const geo_box around({min_x - radius, min_y - radius}, {max_x + radius, max_y + radius});
    std::vector<boxed> found;
    tree_->boxes.query(bgi::intersects(around), std::back_inserter(found));
    for (const boxed& b : found) out.push_back(b.second);
    std::sort(out.begin(), out.end());
}

bool within_bounds(double scale, double rotation, const match_options& options) {
    return scale >= options.min_scale && scale <= options.max_scale &&
           std::abs(rotation) <= options.max_rotation;
}

shortlist same_frame_shortlist(const map_catalogue& maps, const map_box_index& index,
                               const shape_descriptor& candidate, const match_options& options,
                               std::vector<std::size_t>& reach_scratch,
                               std::vector<std::complex<float>>& ring_scratch) {
    shortlist entries;
    if (!candidate.usable || candidate.outline.empty()) return entries;
    const geo_box box = box_of(placed(candidate, candidate.outline));
    const double width = box.max_corner().x() - box.min_corner().x();
    const double height = box.max_corner().y() - box.min_corner().y();
    const double radius = options.search_radius > 0 ? options.search_radius : std::hypot(width, height);
    index.reach(box.min_corner().x(), box.min_corner().y(), box.max_corner().x(), box.max_corner().y(),
                radius, reach_scratch);
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    const auto scored = [&](std::size_t m, const ring_alignment& fit) {
        const map_shape& map = maps.shape(0, m);
        const cplx landed = cplx(map.centroid.x, map.centroid.y) + map.size * fit.shift;
        const double move = std::abs(landed - candidate_centre) / candidate.size;
        shortlist_entry e;
        e.map = m;
        e.level = 0;
        e.score = fit.distance + options.position_weight * move;
        e.fourier_score = std::numeric_limits<double>::quiet_NaN();
        e.ratio = fit.ratio;
        e.shift = fit.shift;
        return e;
    };
    // Every map outline in reach measured coarsely where the identity puts
    // it: the centroids on each other, no rounds, every other sample.
    for (std::size_t m : reach_scratch) {
        const double to_map = candidate.size / maps.shape(0, m).size;
        entries.push_back(scored(m, align_rings(candidate.ring, maps.ring(0, m, ring_scratch), cplx(to_map, 0),
                                                false, 0, SAME_FRAME_COARSE_STRIDE)));
    }
    std::sort(entries.begin(), entries.end(), [](const shortlist_entry& a, const shortlist_entry& b) {
        return a.score != b.score ? a.score < b.score : a.map < b.map;
    });
    entries.resize(std::min(entries.size(), std::min(SAME_FRAME_REFINED, std::max<std::size_t>(options.shortlist, 2))));
    for (shortlist_entry& e : entries) {
        const std::size_t m = e.map;
        const map_shape& map = maps.shape(0, m);
        const std::vector<std::complex<float>>& map_ring = maps.ring(0, m, ring_scratch);
        // map_normalised ~ ratio * candidate_normalised + shift: the
        // identity's ratio is candidate size / map size, and the fit starts
        // there with the centroids laid on each other (both rings are
        // centred), so the shift it ends with is the move the score counts.
        const double to_map = candidate.size / map.size;
        ring_alignment fit = align_rings(candidate.ring, map_ring, cplx(to_map, 0), false);
        const double scale = std::abs(fit.ratio) / to_map;
        const double rotation = std::arg(fit.ratio);
        if (!within_bounds(scale, rotation, options)) {
            const double bounded_scale = std::clamp(scale, options.min_scale, options.max_scale);
            const double bounded_rotation = std::clamp(rotation, -options.max_rotation, options.max_rotation);
            fit = align_rings(candidate.ring, map_ring, std::polar(bounded_scale * to_map, bounded_rotation),
                              false, 0);
        }
        e = scored(m, fit);
    }
    std::sort(entries.begin(), entries.end(), [](const shortlist_entry& a, const shortlist_entry& b) {
        return a.score != b.score ? a.score < b.score : a.map < b.map;
    });
    return entries;
}

void set_overlap(match_row& row, const shape_descriptor& candidate, const shape_descriptor& map) {
    if (candidate.outline.empty() || map.samples.empty()) return;
    const std::vector<cplx> given = placed(candidate, candidate.outline);
    const std::vector<cplx> sampled = placed(map, map.samples);
    geo_polygon a, b;
    geo_line a_line, b_line;
    for (const cplx& p : given) {
        a.outer().emplace_back(p.real(), p.imag());
        a_line.emplace_back(p.real(), p.imag());
    }
    for (const cplx& p : sampled) {
        b.outer().emplace_back(p.real(), p.imag());
        b_line.emplace_back(p.real(), p.imag());
    }
    row.hausdorff_distance = bg::discrete_hausdorff_distance(a_line, b_line);
    bg::correct(a);
    bg::correct(b);
    if (!bg::is_valid(a) || !bg::is_valid(b)) return;
    try {
        bg::model::multi_polygon<geo_polygon> common;
        bg::intersection(a, b, common);
        const double shared = bg::area(common);
        const double either = bg::area(a) + bg::area(b) - shared;
        row.iou = either > 0 ? shared / either : std::numeric_limits<double>::quiet_NaN();
    } catch (const bg::exception&) {
        // An overlay the library cannot resolve leaves the iou unknown.
    }
}

}  // namespace fdmatch
