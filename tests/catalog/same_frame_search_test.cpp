// The same-frame search against its literal reading, kept here: every map
// outline whose box is in reach tested for reach and measured coarsely,
// all of them sorted, the best refined; the overlap measured on copies of
// both outlines scaled by std::ldexp. The search skips the map outlines it
// can tell would score too high and measures on kept buffers, and must
// give the same entries and overlaps bit for bit.
#include "catalog/same_frame_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <typeinfo>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "catalog/map_catalogue.h"
#include "catalog/outline_alignment.h"
#include "catalog/shape_descriptor.h"
#include "catalog_shapes.h"
#include "conflation_scene.h"

namespace {

using namespace fdmatch;
namespace bg = boost::geometry;
using cplx = std::complex<double>;
using geo_point = bg::model::d2::point_xy<double>;
using geo_box = bg::model::box<geo_point>;
using geo_polygon = bg::model::polygon<geo_point>;
using geo_line = bg::model::linestring<geo_point>;

namespace literal {

// Undoes the normalisation: each point is multiplied by the shape's size and added to its
// centroid. With centroid (10, 20) and size 2, the normalised point (0.5, -1) lands at (11, 18).
// It is a template because both descriptors and the catalogue's map shapes carry a centroid and a
// size.
template <typename shape_type>
std::vector<cplx> placed(const shape_type& shape, const cplx* normalised, std::size_t count) {
    std::vector<cplx> out;
    const cplx centre(shape.centroid.x, shape.centroid.y);
    for (std::size_t j = 0; j < count; ++j) out.push_back(centre + shape.size * normalised[j]);
    return out;
}

std::vector<cplx> placed(const shape_descriptor& shape, const std::vector<cplx>& normalised) {
    return placed(shape, normalised.data(), normalised.size());
}

// The limits start inverted at infinity, so the first point sets all four. An empty list would
// leave them inverted, which is why the search returns early on an empty outline.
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

// Boost polygons are closed and clockwise by default, so the first point is repeated at the end
// and bg::correct reverses the ring where needed. Neither step removes a self-crossing.
geo_polygon polygon_of(const std::vector<cplx>& points) {
    geo_polygon out;
    for (const cplx& p : points) out.outer().emplace_back(p.real(), p.imag());
    if (!points.empty()) out.outer().emplace_back(points.front().real(), points.front().imag());
    bg::correct(out);
    return out;
}

// Squared distance from p to the segment ab. The projection is clamped to the segment's ends: for
// p = (3, 4), a = (0, 0), b = (2, 0) it is 6 / 4, clamped to 1, and the result is 1 + 16 = 17. A
// segment of no length counts as the point a.
double square_to_segment(cplx p, cplx a, cplx b) {
    const cplx d = b - a;
    const cplx w = p - a;
    const double dd = std::norm(d);
    const double u = dd > 0 ? std::clamp((w.real() * d.real() + w.imag() * d.imag()) / dd, 0.0, 1.0) : 0.0;
    return std::norm(w - u * d);
}

// Measures the vertices of one ring against the edges of the other, with the last edge wrapping to
// the first vertex. Two edges that don't cross are nearest at an end of one of them, so the caller
// has to ask in both directions. A distance equal to the radius counts as within.
bool vertex_within(const std::vector<cplx>& from, const std::vector<cplx>& to, double square) {
    const std::size_t n = to.size();
    for (const cplx& p : from)
        for (std::size_t j = 0; j < n; ++j)
            if (square_to_segment(p, to[j], to[j + 1 == n ? 0 : j + 1]) <= square) return true;
    return false;
}

// Narrows the box hits to the outlines truly within the radius, keeping their order. An outline
// passes if a vertex of either ring is near an edge of the other, or if the two areas meet.
std::vector<std::size_t> in_reach(const map_catalogue& maps, const shape_descriptor& candidate, double radius,
                                  const std::vector<std::size_t>& boxes) {
    int exponent = 0;
    // Everything is scaled by the power of two just above the candidate's size: size 10 gives
    // exponent 4, so a factor of 1/16. Without it, the squares of coordinates near 1e-300 would
    // underflow to zero and every box hit would pass as near. A power of two changes no digits of
    // ordinary values.
    std::frexp(candidate.size, &exponent);
    const auto scaled = [exponent](std::vector<cplx> points) {
        for (cplx& p : points) p = cplx(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        return points;
    };
    const std::vector<cplx> given = scaled(placed(candidate, candidate.outline));
    // The radius has to shrink by the same factor as the points before it is squared.
    const double within = std::ldexp(radius, -exponent);
    const double square = within * within;
    std::vector<std::size_t> kept;
    for (std::size_t m : boxes) {
        const cplx* samples = maps.samples(m);
        if (samples == nullptr) continue;
        const std::vector<cplx> map = scaled(placed(maps.shape(0, m), samples, RING_SAMPLES));
        bool near = vertex_within(given, map, square) || vertex_within(map, given, square);
        // Covers overlaps the vertex distances miss, such as a small outline deep inside a large
        // one: a square of side 2 centred in one of side 100 has its corners 49 from the nearest
        // edge. The box check spares the costlier polygon test.
        if (!near && bg::intersects(box_of(given), box_of(map))) {
            try {
                near = bg::intersects(polygon_of(given), polygon_of(map));
            } catch (const std::exception&) {
                // An outline the geometry library can't decide on, for instance a self-crossing
                // one, is kept rather than lost.
                near = true;
            }
        }
        if (near) kept.push_back(m);
    }
    return kept;
}

// Runs in two passes: every outline in reach gets a coarse alignment, and only the best of those
// are aligned in full, held to the bounds and sorted again. An outline cut after the coarse pass
// never returns, however well it might have refined.
shortlist same_frame_shortlist(const map_catalogue& maps, const map_box_index& index,
                               const shape_descriptor& candidate, const match_options& options) {
    shortlist entries;
    if (!candidate.usable || candidate.outline.empty()) return entries;
    const geo_box box = box_of(placed(candidate, candidate.outline));
    const double width = box.max_corner().x() - box.min_corner().x();
    const double height = box.max_corner().y() - box.min_corner().y();
    // A radius of zero or less means the diagonal of the candidate's own box, so a 10 by 6 box
    // reaches about 11.66.
    const double radius = options.search_radius > 0 ? options.search_radius : std::hypot(width, height);
    std::vector<std::size_t> boxes;
    index.reach(box.min_corner().x(), box.min_corner().y(), box.max_corner().x(), box.max_corner().y(), radius,
                boxes);
    const cplx candidate_centre(candidate.centroid.x, candidate.centroid.y);
    // The score adds the shape distance and the weighted move of the centre. The fit's shift is in
    // the map shape's normalised units, so it is taken back to the common frame first, and the
    // move is then divided by the candidate's size. A distance of 0.1 with the centre landing 2
    // away, size 10 and weight 1 scores 0.3.
    const auto scored = [&](std::size_t m, const ring_alignment& fit) {
        const map_shape& map = maps.shape(0, m);
        const cplx landed = cplx(map.centroid.x, map.centroid.y) + map.size * fit.shift;
        const double move = std::abs(landed - candidate_centre) / candidate.size;
        shortlist_entry e;
        e.map = m;
        e.score = fit.distance + options.position_weight * move;
        e.fourier_score = std::numeric_limits<double>::quiet_NaN();
        e.ratio = fit.ratio;
        e.shift = fit.shift;
        return e;
    };
    std::vector<std::complex<float>> ring;
    for (std::size_t m : in_reach(maps, candidate, radius, boxes)) {
        // Both rings are normalised by their own size, so this ratio stands for true scale 1 with
        // no turn. A candidate of size 12 against a map shape of size 10 starts at 1.2.
        const double to_map = candidate.size / maps.shape(0, m).size;
        entries.push_back(scored(m, align_rings(candidate.ring, maps.ring(0, m, ring), cplx(to_map, 0), false, 0,
                                                SAME_FRAME_COARSE_STRIDE)));
    }
    // Equal scores fall back to the map index. std::sort isn't stable, so without this rule
    // outlines that lie twice in one place could come out in either order.
    const auto before = [](const shortlist_entry& a, const shortlist_entry& b) {
        return a.score != b.score ? a.score < b.score : a.map < b.map;
    };
    std::sort(entries.begin(), entries.end(), before);
    // Keeps at least two entries even when the option asks for one, but never more than
    // SAME_FRAME_REFINED or than there are.
    entries.resize(std::min(entries.size(), std::min(SAME_FRAME_REFINED, std::max<std::size_t>(options.shortlist, 2))));
    for (shortlist_entry& e : entries) {
        const map_shape& map = maps.shape(0, e.map);
        const std::vector<std::complex<float>>& map_ring = maps.ring(0, e.map, ring);
        const double to_map = candidate.size / map.size;
        ring_alignment fit = align_rings(candidate.ring, map_ring, cplx(to_map, 0), false);
        // Dividing by to_map takes the unit change out again: with to_map 1.2, a ratio of
        // magnitude 1.8 is a true scale of 1.5.
        const double scale = std::abs(fit.ratio) / to_map;
        const double rotation = std::arg(fit.ratio);
        // Scale and rotation are clamped separately, so a value already inside its bound stays as
        // fitted. With a largest scale of 1.25 and to_map 1.2, a fitted scale of 1.5 is refitted
        // from magnitude 1.25 * 1.2 = 1.5.
        if (!within_bounds(scale, rotation, options))
            fit = align_rings(candidate.ring, map_ring,
                              std::polar(std::clamp(scale, options.min_scale, options.max_scale) * to_map,
                                         std::clamp(rotation, -options.max_rotation, options.max_rotation)),
                              false, 0);
        e = scored(e.map, fit);
    }
    // The full alignment changes the scores, so the coarse order no longer holds.
    std::sort(entries.begin(), entries.end(), before);
    return entries;
}

// Writes only what it can measure: a field it can't work out keeps the value the row came with.
void set_overlap(match_row& row, const shape_descriptor& candidate, const shape_descriptor& map) {
    if (candidate.outline.empty() || map.samples.empty()) return;
    int exponent = 0;
    std::frexp(candidate.size, &exponent);
    // Ordinary sizes are measured in their own units; only sizes beyond about 2 to the power 64
    // either way are rescaled. The reach test differs here, as it scales every candidate.
    if (std::abs(exponent) <= 64) exponent = 0;
    geo_polygon a, b;
    geo_line a_line, b_line;
    for (const cplx& p : placed(candidate, candidate.outline)) {
        const geo_point q(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        a.outer().push_back(q);
        a_line.push_back(q);
    }
    for (const cplx& p : placed(map, map.samples)) {
        const geo_point q(std::ldexp(p.real(), -exponent), std::ldexp(p.imag(), -exponent));
        b.outer().push_back(q);
        b_line.push_back(q);
    }
    // Measured on the open lines before the polygons are corrected and checked, so even a bow-tie
    // gets a distance. Being a length, it is scaled back, while the overlap is a ratio and needs
    // no such step.
    row.hausdorff_distance = std::ldexp(bg::discrete_hausdorff_distance(a_line, b_line), exponent);
    bg::correct(a);
    bg::correct(b);
    if (!bg::is_valid(a) || !bg::is_valid(b)) return;
    try {
        // The common part can fall into several pieces, hence a multi-polygon.
        bg::model::multi_polygon<geo_polygon> common;
        bg::intersection(a, b, common);
        const double shared = bg::area(common);
        // The area of the union, counting the shared part once. Two 10 by 6 rectangles set 5 apart
        // along their length share 30, so the union is 60 + 60 - 30 = 90 and the overlap a third.
        const double either = bg::area(a) + bg::area(b) - shared;
        row.iou = either > 0 ? shared / either : std::numeric_limits<double>::quiet_NaN();
    } catch (const bg::exception&) {
    } catch (const std::bad_cast&) {
    }
}

}  // namespace literal

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ, while a NaN equals a NaN
// of the same bits, which lets unset overlaps compare as equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

match_options same_frame_options() {
    match_options options;
    options.same_frame = true;
    options.min_scale = SAME_FRAME_MIN_SCALE;
    options.max_scale = SAME_FRAME_MAX_SCALE;
    options.max_rotation = SAME_FRAME_MAX_ROTATION_DEGREES * catalog_shapes::pi / 180;
    return options;
}

// Map and candidate outlines of one scene, in one frame.
struct outlines {
    std::vector<std::vector<point2>> maps;
    std::vector<std::vector<point2>> candidates;
};

outlines from_scene(const conflation_scene::scene_options& options) {
    const conflation_scene::scene scene = conflation_scene::make_scene(options);
    outlines out;
    for (const outline& o : scene.maps) out.maps.push_back(o.points);
    for (const outline& o : scene.candidates) out.candidates.push_back(o.points);
    return out;
}

// Scales about the origin first and shifts afterwards, so dx and dy are not scaled.
std::vector<point2> moved(std::vector<point2> points, double dx, double dy, double scale) {
    for (point2& p : points) p = {scale * p.x + dx, scale * p.y + dy};
    return points;
}

// Blobs of many vertices and sizes from a hundredth to ten times their
// spacing, some map outlines twice in one place (tied scores), some
// candidates exact copies, some far out of reach, and rings no geometry
// library takes for a polygon (a bow-tie).
outlines awkward(std::uint32_t seed) {
    // One generator feeds every choice below, so adding, removing or reordering a draw changes the
    // rest of the scene for the same seed.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    outlines out;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            const double x = 1000 + 20 * c, y = -500 + 20 * r;
            // On a grid of spacing 20, about one shape in ten is given size 0.1 or 60; the others
            // lie between 6 and 10.
            const double size = unit(random) < 0.1 ? (unit(random) < 0.5 ? 0.1 : 60) : 6 + 4 * unit(random);
            std::vector<point2> shape =
                unit(random) < 0.05 ? std::vector<point2>{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}}
                                    : catalog_shapes::random_blob(random, 5 + static_cast<int>(60 * unit(random)));
            shape = moved(shape, x, y, size);
            out.maps.push_back(shape);
            if (unit(random) < 0.15) out.maps.push_back(shape);
            if (unit(random) < 0.05) continue;
            if (unit(random) < 0.1) {
                out.candidates.push_back(shape);
                continue;
            }
            std::vector<point2> survey = moved(shape, 0, 0, 1);
            const double dx = 8 * (unit(random) - 0.5), dy = 8 * (unit(random) - 0.5);
            const double scale = 0.8 + 0.4 * unit(random);
            // Stretches about the cell's centre, not the origin: at x = 1100, a plain factor of
            // 1.2 would carry the shape 220 away. The jitter of up to 0.2 is drawn per vertex and
            // applied to x alone.
            for (point2& p : survey) p = {x + scale * (p.x - x) + dx + 0.2 * unit(random), y + scale * (p.y - y) + dy};
            out.candidates.push_back(survey);
        }
    // The grid starts at x = 1000, so these candidates search with nothing near them.
    for (int k = 0; k < 5; ++k) out.candidates.push_back(moved(catalog_shapes::random_blob(random), -9000, 40.0 * k, 5));
    return out;
}

// The scene scaled far from unit sizes, where the measures scale by powers
// of two.
outlines scaled(outlines scene, double scale) {
    // Scaling about the origin stretches positions and shapes alike, so the layout stays in
    // proportion.
    for (auto* side : {&scene.maps, &scene.candidates})
        for (std::vector<point2>& points : *side) points = moved(points, 0, 0, scale);
    return scene;
}

struct search_case {
    const char* name;
    outlines scene;
    double search_radius;
    double position_weight;
    std::size_t shortlist;
};

std::vector<search_case> cases() {
    conflation_scene::scene_options rectangles;
    rectangles.rows = rectangles.columns = 16;
    rectangles.missing = 5;
    rectangles.added = 4;
    rectangles.max_offset = 0.5;
    conflation_scene::scene_options crowded = rectangles;
    crowded.pitch = 11;  // neighbours 1 apart: many in reach, offsets past halfway
    crowded.seed = 4;
    conflation_scene::scene_options distinctive = rectangles;
    distinctive.kind = conflation_scene::footprints::distinctive;
    distinctive.seed = 8;
    // The numbers are search radius, position weight and shortlist length. Radius 0 selects the
    // default reach, weight 0 ranks by shape alone, and a length of 1 exercises the minimum of two
    // entries.
    return {{"rectangles", from_scene(rectangles), 0, 1, 8},
            {"rectangles_wide_reach", from_scene(rectangles), 60, 1, 8},
            {"rectangles_shape_alone", from_scene(rectangles), 30, 0, 8},
            {"rectangles_place_heavy", from_scene(rectangles), 30, 7.5, 1},
            {"crowded", from_scene(crowded), 0, 1, 2},
            {"crowded_wide_reach", from_scene(crowded), 40, 0.25, 8},
            {"distinctive", from_scene(distinctive), 0, 1, 8},
            {"awkward", awkward(3), 0, 1, 8},
            {"awkward_wide_reach", awkward(5), 50, 2, 8},
            {"awkward_short_reach", awkward(6), 1.5, 1, 8},
            {"awkward_huge", scaled(awkward(7), 3e25), 0, 1, 8},
            {"awkward_tiny", scaled(awkward(8), 1e-303), 0, 1, 8}};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// search_case. Without it a failure would print the case's raw bytes.
void PrintTo(const search_case& c, std::ostream* out) { *out << c.name; }

class same_frame_search : public testing::TestWithParam<search_case> {};

TEST_P(same_frame_search, gives_the_entries_and_overlaps_of_its_literal_reading) {
    const search_case& c = GetParam();
    map_catalogue maps;
    for (const std::vector<point2>& m : c.scene.maps) maps.add(m);
    // The index is built from the catalogue's contents, so all outlines are added first.
    const map_box_index index(maps, 3);
    match_options options = same_frame_options();
    options.search_radius = c.search_radius;
    options.position_weight = c.position_weight;
    options.shortlist = c.shortlist;
    // Shared by all candidates on purpose: anything left behind by one search that leaked into the
    // next would show as a difference.
    same_frame_workspace workspace;
    std::size_t entries = 0, passed_over = 0;
    for (std::size_t k = 0; k < c.scene.candidates.size(); ++k) {
        const shape_descriptor candidate = describe_outline(c.scene.candidates[k], maps.harmonics());
        const shortlist fast = same_frame_shortlist(maps, index, candidate, options, workspace);
        const shortlist plain = literal::same_frame_shortlist(maps, index, candidate, options);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same j.
        ASSERT_EQ(fast.size(), plain.size()) << k;
        for (std::size_t j = 0; j < fast.size(); ++j) {
            EXPECT_EQ(fast[j].map, plain[j].map) << k << " " << j;
            EXPECT_EQ(fast[j].level, plain[j].level) << k << " " << j;
            EXPECT_TRUE(same_bits(fast[j].score, plain[j].score)) << k << " " << j;
            for (std::complex<double> shortlist_entry::*z : {&shortlist_entry::ratio, &shortlist_entry::shift}) {
                EXPECT_TRUE(same_bits((fast[j].*z).real(), (plain[j].*z).real())) << k << " " << j;
                EXPECT_TRUE(same_bits((fast[j].*z).imag(), (plain[j].*z).imag())) << k << " " << j;
            }
            // Both rows start from the same defaults, so an overlap that only one side leaves
            // unset shows up as a difference. Both sides measure against plain[j].map, which keeps
            // this check independent of the entry comparison above.
            match_row measured, literal_measured;
            set_overlap(measured, candidate, maps, plain[j].map);
            literal::set_overlap(literal_measured, candidate, maps.outline_as_read(plain[j].map));
            EXPECT_TRUE(same_bits(measured.iou, literal_measured.iou)) << k << " " << j;
            EXPECT_TRUE(same_bits(measured.hausdorff_distance, literal_measured.hausdorff_distance)) << k << " " << j;
        }
        entries += fast.size();
        const std::size_t reach = outlines_in_reach(maps, index, candidate, options, workspace).size();
        // The min keeps the unsigned subtraction from wrapping: 12 in reach with 8 kept adds 4,
        // and a reach smaller than the kept count adds 0.
        passed_over += reach - std::min(reach, fast.size());
    }
    // The scene must hold searches with entries to compare, and more map
    // outlines in reach than are kept.
    EXPECT_GT(entries, c.scene.candidates.size());
    EXPECT_GT(passed_over, 0u);
}

// GoogleTest builds the test names from these, so each case name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(scenes, same_frame_search, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<search_case>& param) { return std::string(param.param.name); });

// The reach test is the literal one: what the search may compare with is
// every map outline in reach, whatever it skips.
TEST(outlines_in_reach, are_the_map_outlines_the_literal_reach_test_keeps) {
    const outlines scene = awkward(11);
    map_catalogue maps;
    for (const std::vector<point2>& m : scene.maps) maps.add(m);
    const map_box_index index(maps, 1);
    // The 0.0 takes the default reach, and the others run from barely touching to beyond the
    // grid's spacing of 20.
    for (double radius : {0.0, 0.5, 3.0, 25.0}) {
        match_options options = same_frame_options();
        options.search_radius = radius;
        same_frame_workspace workspace;
        std::size_t kept = 0;
        for (const std::vector<point2>& points : scene.candidates) {
            const shape_descriptor candidate = describe_outline(points, maps.harmonics());
            const std::vector<std::size_t> found = outlines_in_reach(maps, index, candidate, options, workspace);
            std::vector<std::size_t> boxes;
            const geo_box box = literal::box_of(literal::placed(candidate, candidate.outline));
            const double width = box.max_corner().x() - box.min_corner().x();
            const double height = box.max_corner().y() - box.min_corner().y();
            // Repeats the search's own rule for the default radius, because the literal reach test
            // takes a radius already settled.
            const double within = radius > 0 ? radius : std::hypot(width, height);
            index.reach(box.min_corner().x(), box.min_corner().y(), box.max_corner().x(), box.max_corner().y(),
                        within, boxes);
            // Compares whole vectors, so the order of the indices has to agree as well as the set.
            EXPECT_EQ(found, literal::in_reach(maps, candidate, within, boxes)) << radius;
            kept += found.size();
        }
        // Two empty lists would also be equal, so each radius must keep something for the
        // comparison to mean anything.
        EXPECT_GT(kept, 0u) << radius;
    }
}

}  // namespace
