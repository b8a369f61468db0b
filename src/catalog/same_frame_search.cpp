// The R-tree is Boost.Geometry's, built by packing (so its shape, and the
// order it is searched in, depend only on the boxes); what it returns is
// sorted by map index before anything is fitted, so the rows never depend
// on the tree's layout.
#include "catalog/same_frame_search.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <limits>
#include <typeinfo>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "catalog/outline_alignment.h"
#include "common/executor.h"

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

// `count` points of a normalised frame placed back where `shape` (a
// candidate's description or a map outline's) lies, into `out`.
template <typename shape_type>
void place(const shape_type& shape, const cplx* normalised, std::size_t count, std::vector<cplx>& out) {
    out.clear();
    out.reserve(count);
    const cplx centre(shape.centroid.x, shape.centroid.y);
    for (std::size_t j = 0; j < count; ++j) out.push_back(centre + shape.size * normalised[j]);
}

// Coordinates times 2^-exponent, as std::ldexp gives them: within a
// double's normal range the power of two is exact, so the product is
// rounded once, as ldexp rounds, and costs no library call.
class power_of_two {
public:
    explicit power_of_two(int exponent)
        : exponent_(exponent), factor_(std::ldexp(1.0, -exponent)), exact_(std::abs(exponent) <= 1000) {}
    cplx operator()(cplx p) const {
        if (exact_) return {p.real() * factor_, p.imag() * factor_};
        return {std::ldexp(p.real(), -exponent_), std::ldexp(p.imag(), -exponent_)};
    }
    double operator()(double x) const { return exact_ ? x * factor_ : std::ldexp(x, -exponent_); }

private:
    int exponent_;
    double factor_;
    bool exact_;
};

template <typename points_type>
geo_box box_of(const points_type& points, std::size_t count) {
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (std::size_t j = 0; j < count; ++j) {
        const cplx p = points[j];
        min_x = std::min(min_x, p.real());
        max_x = std::max(max_x, p.real());
        min_y = std::min(min_y, p.imag());
        max_y = std::max(max_y, p.imag());
    }
    return {{min_x, min_y}, {max_x, max_y}};
}

geo_box box_of(const std::vector<cplx>& points) { return box_of(points, points.size()); }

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

// Whether a map outline (its samples) comes within `radius` of the
// candidate's outline, or overlaps it: the box test is only the index's
// first cut. Two outlines that neither cross nor hold one another are
// nearest at a vertex of one, so the vertices' distances to the other's
// edges decide, and only outlines that no vertex brings within reach and
// whose boxes meet are handed to the geometry library to ask whether they
// intersect. The distances are taken with both outlines scaled by the
// power of two that brings the candidate's size to [0.5, 1), exactly, so
// no square overflows.
class reach_test {
public:
    reach_test(const shape_descriptor& candidate, double radius, same_frame_workspace& workspace)
        : scaled_(exponent_of(candidate.size)), given_(workspace.given), map_(workspace.map_points) {
        place(candidate, candidate.outline.data(), candidate.outline.size(), given_);
        for (cplx& p : given_) p = scaled_(p);
        given_box_ = box_of(given_);
        const double within = scaled_(radius);
        square_ = within * within;
    }

    bool operator()(const map_catalogue& maps, std::size_t m) const {
        const cplx* samples = maps.samples(m);
        if (samples == nullptr) return false;
        place(maps.shape(0, m), samples, RING_SAMPLES, map_);
        for (cplx& p : map_) p = scaled_(p);
        bool near = vertex_within(given_, map_, square_) || vertex_within(map_, given_, square_);
        if (!near && bg::intersects(given_box_, box_of(map_))) {
            try {
                near = bg::intersects(polygon_of(given_), polygon_of(map_));
            } catch (const std::exception&) {
                // Outlines the library can't relate stay in reach: the fit
                // will measure them.
                near = true;
            }
        }
        return near;
    }

private:
    static int exponent_of(double size) {
        int exponent = 0;
        std::frexp(size, &exponent);
        return exponent;
    }

    power_of_two scaled_;
    std::vector<cplx>& given_;
    std::vector<cplx>& map_;
    geo_box given_box_;
    double square_ = 0;
};

// The search radius about the candidate's outline, and the map outlines
// whose boxes come within it of the candidate's box.
double boxes_in_reach(const map_box_index& index, const shape_descriptor& candidate, const match_options& options,
                      same_frame_workspace& workspace) {
    place(candidate, candidate.outline.data(), candidate.outline.size(), workspace.given);
    const geo_box box = box_of(workspace.given);
    const double width = box.max_corner().x() - box.min_corner().x();
    const double height = box.max_corner().y() - box.min_corner().y();
    const double radius = options.search_radius > 0 ? options.search_radius : std::hypot(width, height);
    index.reach(box.min_corner().x(), box.min_corner().y(), box.max_corner().x(), box.max_corner().y(), radius,
                workspace.reach);
    return radius;
}

bool before(const shortlist_entry& a, const shortlist_entry& b) {
    return a.score != b.score ? a.score < b.score : a.map < b.map;
}

}  // namespace

struct map_box_index::tree {
    bgi::rtree<boxed, bgi::rstar<16>> boxes;
};

map_box_index::map_box_index(const map_catalogue& maps, unsigned threads) : tree_(std::make_unique<tree>()) {
    // Measured a run of outlines to an item, each box in its own slot;
    // then those of usable outlines gathered in order.
    constexpr std::size_t RUN = 4096;
    const std::size_t count = maps.size();
    std::vector<geo_box> all(count);
    const std::size_t runs = (count + RUN - 1) / RUN;
    const int wanted = static_cast<int>(threads ? threads : static_cast<unsigned>(available_cores()));
    for_each_item(static_cast<int>(runs), wanted, [&](int run, int) {
        const std::size_t first = static_cast<std::size_t>(run) * RUN;
        for (std::size_t m = first; m < std::min(first + RUN, count); ++m) {
            const cplx* samples = maps.samples(m);
            if (samples == nullptr) continue;
            const map_shape& shape = maps.shape(0, m);
            const cplx centre(shape.centroid.x, shape.centroid.y);
            double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
            double max_x = -min_x, max_y = -min_x;
            for (int j = 0; j < RING_SAMPLES; ++j) {
                const cplx p = centre + shape.size * samples[j];
                min_x = std::min(min_x, p.real());
                max_x = std::max(max_x, p.real());
                min_y = std::min(min_y, p.imag());
                max_y = std::max(max_y, p.imag());
            }
            all[m] = {{min_x, min_y}, {max_x, max_y}};
        }
    });
    std::vector<boxed> boxes;
    boxes.reserve(count);
    for (std::size_t m = 0; m < count; ++m)
        if (maps.samples(m) != nullptr) boxes.emplace_back(all[m], m);
    std::vector<geo_box>().swap(all);
    // The range constructor packs the tree.
    tree_->boxes = bgi::rtree<boxed, bgi::rstar<16>>(boxes.begin(), boxes.end());
}

map_box_index::~map_box_index() = default;

void map_box_index::reach(double min_x, double min_y, double max_x, double max_y, double radius,
                          std::vector<std::size_t>& out) const {
    out.clear();
    const geo_box around({min_x - radius, min_y - radius}, {max_x + radius, max_y + radius});
    tree_->boxes.query(bgi::intersects(around),
                       boost::make_function_output_iterator([&out](const boxed& b) { out.push_back(b.second); }));
    std::sort(out.begin(), out.end());
}

bool within_bounds(double scale, double rotation, const match_options& options) {
    return scale >= options.min_scale && scale <= options.max_scale &&
           std::abs(rotation) <= options.max_rotation;
}

std::vector<std::size_t> outlines_in_reach(const map_catalogue& maps, const map_box_index& index,
                                           const shape_descriptor& candidate, const match_options& options,
                                           same_frame_workspace& workspace) {
    std::vector<std::size_t> out;
    if (!candidate.usable || candidate.outline.empty()) return out;
    const double radius = boxes_in_reach(index, candidate, options, workspace);
    const reach_test in_reach(candidate, radius, workspace);
    for (std::size_t m : workspace.reach)
        if (in_reach(maps, m)) out.push_back(m);
    return out;
}

shortlist same_frame_shortlist(const map_catalogue& maps, const map_box_index& index,
                               const shape_descriptor& candidate, const match_options& options,
                               same_frame_workspace& workspace) {
    shortlist entries;
    if (!candidate.usable || candidate.outline.empty()) return entries;
    const double radius = boxes_in_reach(index, candidate, options, workspace);
    const reach_test in_reach(candidate, radius, workspace);
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    // How far a fit that moves the map outline by `shift` (its normalised
    // frame) leaves it from the candidate, weighted as the score weighs it.
    const auto moved = [&](const map_shape& map, cplx shift) {
        const cplx landed = cplx(map.centroid.x, map.centroid.y) + map.size * shift;
        const double move = std::abs(landed - candidate_centre) / candidate.size;
        return options.position_weight * move;
    };
    const auto scored = [&](std::size_t m, const ring_alignment& fit) {
        shortlist_entry e;
        e.map = m;
        e.level = 0;
        e.score = fit.distance + moved(maps.shape(0, m), fit.shift);
        e.fourier_score = std::numeric_limits<double>::quiet_NaN();
        e.ratio = fit.ratio;
        e.shift = fit.shift;
        return e;
    };
    // A map outline measured coarsely where the identity puts it: the
    // centroids on each other, no rounds, every other sample.
    const auto coarse = [&](std::size_t m) {
        const double to_map = candidate.size / maps.shape(0, m).size;
        return scored(m, align_rings(candidate.ring, maps.ring(0, m, workspace.map_ring), cplx(to_map, 0), false, 0,
                                     SAME_FRAME_COARSE_STRIDE));
    };
    const std::size_t refined = std::min(SAME_FRAME_REFINED, std::max<std::size_t>(options.shortlist, 2));
    // The coarse fit does not move the map outline, and its distance is
    // never negative, so its score is at least the weighted move of the
    // centroids: taken in the order of that least score, the map outlines
    // left once it passes the worst of the best `refined` so far could not
    // be among them, and are neither tested for reach nor measured. What
    // is kept is the best `refined` of every map outline in reach, by
    // (score, map), as if all had been measured; a score or a least score
    // that is not a number (which no usable outlines give) has no order,
    // and then every one is measured and sorted.
    std::vector<std::pair<double, std::size_t>>& order = workspace.order;
    order.clear();
    bool ordered = true;
    for (std::size_t m : workspace.reach) {
        const double least = moved(maps.shape(0, m), cplx(0, 0));
        ordered = ordered && !std::isnan(least);
        order.emplace_back(least, m);
    }
    if (ordered) {
        std::sort(order.begin(), order.end());
        for (const auto& [least, m] : order) {
            if (entries.size() == refined && least > entries.back().score) break;
            if (!in_reach(maps, m)) continue;
            const shortlist_entry e = coarse(m);
            if (std::isnan(e.score)) {
                ordered = false;
                break;
            }
            entries.insert(std::upper_bound(entries.begin(), entries.end(), e, before), e);
            if (entries.size() > refined) entries.pop_back();
        }
    }
    if (!ordered) {
        entries.clear();
        for (std::size_t m : workspace.reach)
            if (in_reach(maps, m)) entries.push_back(coarse(m));
        std::sort(entries.begin(), entries.end(), before);
        entries.resize(std::min(entries.size(), refined));
    }
    for (shortlist_entry& e : entries) {
        const std::size_t m = e.map;
        const map_shape& map = maps.shape(0, m);
        const std::vector<std::complex<float>>& map_ring = maps.ring(0, m, workspace.map_ring);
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
    std::sort(entries.begin(), entries.end(), before);
    return entries;
}

void set_overlap(match_row& row, const shape_descriptor& candidate, const map_catalogue& maps, std::size_t map) {
    const cplx* samples = maps.samples(map);
    if (candidate.outline.empty() || samples == nullptr) return;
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
    const power_of_two scaled(exponent);
    std::vector<cplx> points;
    geo_polygon a, b;
    geo_line a_line, b_line;
    const auto fill = [&](geo_polygon& ring, geo_line& line) {
        ring.outer().reserve(points.size() + 1);
        line.reserve(points.size());
        for (const cplx& p : points) {
            const cplx s = exponent == 0 ? p : scaled(p);
            const geo_point q(s.real(), s.imag());
            ring.outer().push_back(q);
            line.push_back(q);
        }
    };
    place(candidate, candidate.outline.data(), candidate.outline.size(), points);
    fill(a, a_line);
    place(maps.shape(0, map), samples, RING_SAMPLES, points);
    fill(b, b_line);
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
