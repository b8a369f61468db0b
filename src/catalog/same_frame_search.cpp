// The R-tree is Boost.Geometry's, built by packing (so its shape, and the
// order it is searched in, depend only on the boxes); what it returns is
// sorted by map index before anything is fitted, so the rows never depend
// on the tree's layout.
#include "catalog/same_frame_search.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <iterator>
#include <limits>
#include <typeinfo>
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
// `count` points of a normalised frame placed back where `shape` (a
// candidate's description or a map outline's) lies.
template <typename shape_type>
std::vector<cplx> placed(const shape_type& shape, const cplx* normalised, std::size_t count) {
    std::vector<cplx> out;
    out.reserve(count);
    const cplx centre(shape.centroid.x, shape.centroid.y);
    for (std::size_t j = 0; j < count; ++j) out.push_back(centre + shape.size * normalised[j]);
    return out;
}

std::vector<cplx> placed(const shape_descriptor& shape, const std::vector<cplx>& normalised) {
    return placed(shape, normalised.data(), normalised.size());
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

geo_polygon polygon_of(const std::vector<cplx>& points) {
    geo_polygon out;
    out.outer().reserve(points.size() + 1);
    for (const cplx& p : points) out.outer().emplace_back(p.real(), p.imag());
    if (!points.empty()) out.outer().emplace_back(points.front().real(), points.front().imag());
    bg::correct(out);
    return out;
}

// The square of the distance from p to the segment a..b.
double square_to_segment(cplx p, cplx a, cplx b) {
    const cplx d = b - a;
    const cplx w = p - a;
    const double dd = std::norm(d);
    const double u = dd > 0 ? std::clamp((w.real() * d.real() + w.imag() * d.imag()) / dd, 0.0, 1.0) : 0.0;
    return std::norm(w - u * d);
}

// Whether a point of closed ring `from` lies within sqrt(`square`) of the
// closed ring `to`.
bool vertex_within(const std::vector<cplx>& from, const std::vector<cplx>& to, double square) {
    const std::size_t n = to.size();
    for (const cplx& p : from)
        for (std::size_t j = 0; j < n; ++j)
            if (square_to_segment(p, to[j], to[j + 1 == n ? 0 : j + 1]) <= square) return true;
    return false;
}

// Of the map outlines whose boxes are in reach, those whose outline (its
// samples) comes within `radius` of the candidate's outline, or overlaps
// it: the box test is only the index's first cut. Two outlines that
// neither cross nor hold one another are nearest at a vertex of one, so
// the vertices' distances to the other's edges decide, and only outlines
// that no vertex brings within reach and whose boxes meet are handed to
// the geometry library to ask whether they intersect. The distances are
// taken with both outlines scaled by the power of two that brings the
// candidate's size to [0.5, 1), exactly, so no square overflows.
void keep_outlines_in_reach(const map_catalogue& maps, const shape_descriptor& candidate, double radius,
                            std::vector<std::size_t>& reach) {
    if (reach.empty()) return;
    int exponent = 0;
    std::frexp(candidate.size, &exponent);
    const auto scaled = [exponent](std::vector<cplx> points) {
        for (cplx& p : points) p = cplx(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        return points;
    };
    const std::vector<cplx> given = scaled(placed(candidate, candidate.outline));
    const geo_box given_box = box_of(given);
    const double within = std::ldexp(radius, -exponent);
    const double square = within * within;
    std::size_t kept = 0;
    for (std::size_t m : reach) {
        const cplx* samples = maps.samples(m);
        if (samples == nullptr) continue;
        const std::vector<cplx> map = scaled(placed(maps.shape(0, m), samples, RING_SAMPLES));
        bool near = vertex_within(given, map, square) || vertex_within(map, given, square);
        if (!near && bg::intersects(given_box, box_of(map))) {
            try {
                near = bg::intersects(polygon_of(given), polygon_of(map));
            } catch (const std::exception&) {
                // Outlines the library can't relate stay in reach: the fit
                // will measure them.
                near = true;
            }
        }
        if (near) reach[kept++] = m;
    }
    reach.resize(kept);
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
    keep_outlines_in_reach(maps, candidate, radius, reach_scratch);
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
    // Outlines whose size is beyond 2^+-64 are scaled by the power of two
    // that brings the candidate's size to [0.5, 1), exactly, so that the
    // library's squares and areas neither overflow nor underflow, nor its
    // overlay's integer grid overflow; the ratio of areas needs no scaling
    // back, the distance is scaled back exactly. Within that range they are
    // left as given: the overlay rounds onto a grid laid over the
    // coordinates, which a scaling would move.
    int exponent = 0;
    std::frexp(candidate.size, &exponent);
    if (std::abs(exponent) <= 64) exponent = 0;
    const std::vector<cplx> given = placed(candidate, candidate.outline);
    const std::vector<cplx> sampled = placed(map, map.samples);
    geo_polygon a, b;
    geo_line a_line, b_line;
    for (const cplx& p : given) {
        const geo_point q(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        a.outer().push_back(q);
        a_line.push_back(q);
    }
    for (const cplx& p : sampled) {
        const geo_point q(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        b.outer().push_back(q);
        b_line.push_back(q);
    }
    row.hausdorff_distance = std::ldexp(bg::discrete_hausdorff_distance(a_line, b_line), exponent);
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
    } catch (const std::bad_cast&) {
        // So does one whose grid the coordinates overflow.
    }
}

}  // namespace fdmatch
